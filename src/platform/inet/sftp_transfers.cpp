// SFTP listing, download and upload.
#include <ctime>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/limits.h"
#include "platform/inet/listing_reader.h"
#include "platform/inet/retry.h"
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
      threadMonitor());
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
  Received how = Received::Broken;
  const Outcome outcome = receive(serverPath(remoteName), target, how);
  if (!outcome.ok()) return outcome;
  const Outcome committed = target.commit();
  return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
}

PartialSource SftpConnection::partialSource(const std::string& remoteName,
                                            const ListedFile& listed) const {
  return {settings_.address.urlAuthority(), serverPath(remoteName), listed};
}

// No checksum over SFTP (libcurl offers none): the joined file is checked by its size.
Outcome SftpConnection::retrieveResumable(const std::string& remoteName, DownloadTarget& target,
                                          TransferType, const ListedFile& listed) {
  const std::string path = serverPath(remoteName);
  return receiveResumed(
      target, TransferType::Binary, listed,
      {retryClockOf(settings_.timeouts), threadMonitor(),
       [&](Received& how) { return receive(path, target, how); }, [] { return true; }, &tracer_});
}

// The bytes after those the target holds. libcurl refuses to start past the server's file's
// end: the file changed, and what the target holds is of no use.
Outcome SftpConnection::receive(const std::string& path, DownloadTarget& target, Received& how) {
  how = Received::Broken;
  Request request;
  request.path = path;
  request.noBody = false;
  request.from = target.size();
  request.onData = [&target](std::string_view bytes) {
    return target.write(bytes.data(), bytes.size());
  };
  CallMonitor* monitor = threadMonitor();
  goOnFrom(monitor, static_cast<std::int64_t>(request.from));
  Outcome outcome = perform(request, Stage::Operation);
  goOnFrom(monitor, 0);
  if (target.failure()) return Outcome::failure(target.failure()->error, outcome.reply);
  if (lastResult_ == CURLE_BAD_DOWNLOAD_RESUME) how = Received::WrongSize;
  if (!outcome.ok()) return outcome;
  curl_off_t rest = -1;  // after `from`; -1 also for an empty file
  api_->easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &rest);
  if (rest >= 0 && static_cast<std::uint64_t>(rest) + request.from != target.size()) {
    return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
  }
  how = Received::Whole;
  return outcome;
}

// A file request without its body: libcurl opens the file and asks its size (-1 for none).
std::optional<std::uint64_t> SftpConnection::sizeOnServer(const std::string& path) {
  Request request;
  request.path = path;
  if (!perform(request, Stage::Operation).ok()) return std::nullopt;
  curl_off_t size = -1;
  api_->easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

Outcome SftpConnection::storeAs(UploadSource& source, const std::string& path, std::string renameTo,
                                std::uint64_t from) {
  Request request;
  request.path = path;
  request.noBody = false;
  request.source = &source;
  request.from = from;
  if (!renameTo.empty()) {
    request.postquote = {"rename " + quotedSftpPath(path) + " " + quotedSftpPath(renameTo)};
  }
  CallMonitor* monitor = threadMonitor();
  goOnFrom(monitor, static_cast<std::int64_t>(from));
  Outcome outcome = perform(request, Stage::Operation);
  goOnFrom(monitor, 0);
  if (source.failure()) return Outcome::failure(source.failure()->error, outcome.reply);
  return outcome;
}

Outcome SftpConnection::store(UploadSource& source, const std::string& remoteName, TransferType,
                              UploadMode mode, StoreTarget targetKind) {
  const std::string target = serverPath(remoteName);
  if (mode == UploadMode::Plain) return storeOnce(source, target, mode, targetKind);
  return withRetries(
      retryClockOf(settings_.timeouts), threadMonitor(),
      [&] { return storeOnce(source, target, mode, targetKind); }, {}, &tracer_);
}

// Under a temporary name beside the target, renamed over it once whole. A shorter target
// is appended to, with nothing to check its bytes by: SFTP has no checksum of a range.
Outcome SftpConnection::storeOnce(UploadSource& source, const std::string& target, UploadMode mode,
                                  StoreTarget targetKind) {
  uploadLeftover_.clear();
  if (!source.rewind()) return Outcome::failure(ERROR_READ_FAULT);
  const auto whole = source.wireSize();
  if (targetKind == StoreTarget::Shorter && whole) {
    const std::uint64_t held = sizeOnServer(target).value_or(0);
    if (held > 0 && held <= *whole) {
      if (!source.skipTo(held)) return Outcome::failure(ERROR_READ_FAULT);
      return storeAs(source, target, {}, held);
    }
  }
  const bool resumable = mode == UploadMode::Resumable;
  const std::string folder = serverFolderOf(target);
  const std::string temporary =
      (folder == "/" ? "" : folder) + "/" +
      (resumable ? resumableUploadName(source.identity() + '/' + target) : temporaryUploadName());
  const bool worthAsking = resumable && whole && *whole >= limits::kSmallestResumedTransfer;
  const std::uint64_t from = worthAsking ? resumePoint(source, temporary) : 0;
  if (from > 0 && !source.skipTo(from)) return Outcome::failure(ERROR_READ_FAULT);
  Outcome outcome = storeAs(source, temporary, target, from);
  if (outcome.ok()) return outcome;
  // Left for the next attempt to go on from.
  if (resumable && isConnectionDrop(outcome) && !callCancelled()) return outcome;
  return afterFailedStore(outcome, temporary, target);
}

// A temporary file longer than the local one is no start of it: deleted, and the upload
// starts over. Over SFTP its bytes are taken for the start of the file by their count alone.
std::uint64_t SftpConnection::resumePoint(UploadSource& source, const std::string& temporary) {
  const std::uint64_t held = sizeOnServer(temporary).value_or(0);
  if (held <= source.wireSize().value_or(0)) return held;
  (void)quoteCommands({"rm " + quotedSftpPath(temporary)});
  return 0;
}

// SFTP's rename does not replace a file (OpenSSH's server refuses): then the target goes
// first, at the last moment.
Outcome SftpConnection::afterFailedStore(Outcome outcome, const std::string& temporary,
                                         const std::string& target) {
  if (lastResult_ != CURLE_QUOTE_ERROR || callCancelled())
    return withoutTemporary(outcome, temporary);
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
