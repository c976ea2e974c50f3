// SFTP listing, download and upload.
#include <ctime>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/listing_reader.h"
#include "platform/inet/sftp_connection.h"

namespace inet {

namespace {

std::string serverFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// libcurl lists a folder as `ls -l` lines, each link with " -> target": the LIST parser's
// Unix rules read them, within the same bounds as an FTP listing.
//   drwxr-xr-x    2 alice    staff        4096 Dec 17 20:00 a folder
ListingResult SftpConnection::list(LinkListing) {
  const std::int64_t now = std::time(nullptr);
  ListingReader reader(
      settings_.limits, [now](std::string_view line) { return parseUnixLine(line, now); },
      FtpConnection::threadMonitor());
  Request request;
  request.path = directory_.ends_with('/') ? directory_ : directory_ + "/";
  request.noBody = false;
  request.onData = [&reader](std::string_view bytes) { return reader.feed(bytes); };
  return reader.finish(perform(request, Stage::Operation));
}

// A download cut short must not pass for the whole file: libcurl knows its size from the
// server before the first byte.
Outcome SftpConnection::retrieve(const std::string& remoteName, DownloadTarget& target,
                                 TransferType) {
  Request request;
  request.path = serverPath(remoteName);
  request.noBody = false;
  std::uint64_t received = 0;
  request.onData = [&target, &received](std::string_view bytes) {
    received += bytes.size();
    return target.write(bytes.data(), bytes.size());
  };
  Outcome outcome = perform(request, Stage::Operation);
  if (target.failure()) return Outcome::failure(target.failure()->error, outcome.reply);
  if (!outcome.ok()) return outcome;
  curl_off_t expected = -1;
  api_->easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  if (expected >= 0 && static_cast<std::uint64_t>(expected) != received) {
    return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
  }
  const Outcome committed = target.commit();
  return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
}

Outcome SftpConnection::storeAs(UploadSource& source, const std::string& path,
                                std::string renameTo) {
  Request request;
  request.path = path;
  request.noBody = false;
  request.source = &source;
  if (!renameTo.empty()) {
    request.postquote = {"rename " + quotedSftpPath(path) + " " + quotedSftpPath(renameTo)};
  }
  Outcome outcome = perform(request, Stage::Operation);
  if (source.failure()) return Outcome::failure(source.failure()->error, outcome.reply);
  return outcome;
}

// Under a temporary name beside the target, renamed over it once whole. SFTP's rename does
// not replace a file (OpenSSH's server refuses): then the target goes first, at the last moment.
Outcome SftpConnection::store(UploadSource& source, const std::string& remoteName, TransferType,
                              UploadMode, StoreTarget) {
  uploadLeftover_.clear();
  const std::string target = serverPath(remoteName);
  const std::string folder = serverFolderOf(target);
  const std::string temporary = (folder == "/" ? "" : folder) + "/" + temporaryUploadName();
  Outcome outcome = storeAs(source, temporary, target);
  if (outcome.ok()) return outcome;
  const CallMonitor* monitor = FtpConnection::threadMonitor();
  const bool cancelled = monitor != nullptr && monitor->cancelled;
  if (lastResult_ != CURLE_QUOTE_ERROR || cancelled) return withoutTemporary(outcome, temporary);
  outcome = replaceTarget(temporary, target);
  if (outcome.ok() || !outcome.reply.starts_with("rename")) {
    return outcome.ok() ? outcome : withoutTemporary(outcome, temporary);
  }
  // The old file is gone and the new one stays under its temporary name: it is all there is.
  uploadLeftover_ = temporary;
  outcome.reply += "\r\nThe file was sent whole as " + temporary + ", but not renamed.";
  return outcome;
}

Outcome SftpConnection::replaceTarget(const std::string& temporary, const std::string& target) {
  return quoteCommands({"rm " + quotedSftpPath(target),
                        "rename " + quotedSftpPath(temporary) + " " + quotedSftpPath(target)});
}

// Also after a cancel: a partly sent file must not stay on the server. One that was never
// made is no leftover.
Outcome SftpConnection::withoutTemporary(Outcome outcome, const std::string& temporary) {
  Request request;
  request.quote = {"rm " + quotedSftpPath(temporary)};
  request.cleansUp = true;
  const Outcome removed = perform(request, Stage::Operation);
  if (removed.ok() ||
      removed.reply.find(curl_assumptions::kSftpNoSuchFileText) != std::string::npos)
    return outcome;
  uploadLeftover_ = temporary;
  outcome.reply +=
      "\r\nThe partly sent file " + temporary + " could not be deleted from the server.";
  return outcome;
}

}  // namespace inet
