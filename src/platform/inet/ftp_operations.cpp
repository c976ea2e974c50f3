// The FTP operations that read: listing and download.
#include <ctime>

#include "platform/inet/ftp_connection.h"
#include "platform/inet/input_check.h"
#include "platform/inet/listing_reader.h"

namespace inet {

// The name as a command carries it: in full below the remembered directory, or, on a server
// whose directories are not "/" paths, as given, after a CWD.
std::string FtpConnection::serverPath(const std::string& name) const {
  if (!namesInFull() || name.starts_with('/')) return name;
  return pathInDirectory(name);
}

// A transfer named relative to the server's directory goes there first, every time: a file
// read from or written to the wrong folder can't be undone.
std::vector<std::string> FtpConnection::cwdBeforeNamedCommand() const {
  if (namesInFull()) return {};
  return {"CWD " + directory_};
}

// A listing only where the server's directory may differ from ours: one that went wrong is
// simply read again (list).
std::vector<std::string> FtpConnection::cwdBeforeList() const {
  if (serverDirectory_ == directory_) return {};
  return {"CWD " + directory_};
}

ListingResult FtpConnection::list(LinkListing links) {
  const bool mlsd = features_.mlst && links == LinkListing::AsServerShows;
  const ListingFormat format = mlsd ? ListingFormat::Mlsd : ListingFormat::List;
  ListingResult result = listOnce(format);
  // A silent reconnect before a plain LIST listed the login directory: list ours instead.
  const bool followsServer = format == ListingFormat::List || !namesInFull();
  if (followsServer && result.end.ok() && serverDirectory_ != directory_) {
    result = listOnce(format);
  }
  if (result.end.ok()) {
    std::lock_guard lock(listedSizes_->mutex);
    listedSizes_->sizes.remember(directory_, result.entries);
  }
  return result;
}

ListingResult FtpConnection::listOnce(ListingFormat format) {
  const std::int64_t now = std::time(nullptr);
  ListingReader reader(
      settings_.limits,
      [format, now](std::string_view line) { return parseListingLine(line, format, now); },
      threadMonitor());
  Request request;
  request.noBody = false;
  if (format == ListingFormat::Mlsd && namesInFull()) {
    // With no CWD, libcurl puts the path before the trailing slash after MLSD.
    const std::string folder = directory_.ends_with('/') ? directory_ : directory_ + "/";
    request.path = std::string("/").append(percentEncode(folder));
  } else {
    // Never a path or pattern after LIST: vsftpd answers 226 with nothing for a missing one.
    request.quote = cwdBeforeList();
  }
  request.customRequest = format == ListingFormat::Mlsd ? "MLSD" : nullptr;
  request.onData = [&reader](std::string_view bytes) { return reader.feed(bytes); };
  return reader.finish(perform(std::move(request), Stage::Operation));
}

// What the server said the file holds, in its 150 reply.
std::optional<std::uint64_t> FtpConnection::announcedDownloadSize() const {
  for (const Exchange& exchange : transcript_.exchanges()) {
    if (!exchange.command.starts_with("RETR ")) continue;
    if (const auto size = sizeFromOpeningReply(exchange.reply)) return size;
  }
  return std::nullopt;
}

// A download cut short must not pass for the whole file. The 150 reply tells the size where
// the server names it (vsftpd); otherwise the folder's listing does (pyftpdlib), and a file
// that doesn't match its listing is asked for its size, since it may simply have changed
// since: a SIZE only then keeps the usual download at its round trips.
// After a REST some servers (proftpd) name only the bytes still to come: the whole must then
// still be the file's size, or a server that took REST and sent from the start would pass.
bool FtpConnection::receivedWhole(const std::string& remoteName,
                                  std::optional<std::uint64_t> listed, std::uint64_t received,
                                  std::uint64_t kept) {
  const auto announced = announcedDownloadSize();
  if (announced && *announced == received) return true;
  if (announced && (kept == 0 || *announced != received - kept)) return false;
  return !listed || *listed == received || sizeOnServer(remoteName) == received;
}

std::optional<std::uint64_t> FtpConnection::sizeOnServer(const std::string& remoteName) {
  const Reply* reply = commandOnNamed("SIZE " + serverPath(remoteName));
  return reply != nullptr ? sizeFromSizeReply(*reply) : std::nullopt;
}

// One command about a named file, where a refusal is an answer: the reply, or null when the
// request itself failed.
const Reply* FtpConnection::commandOnNamed(const std::string& command) {
  Request request;
  request.quote = cwdBeforeNamedCommand();
  request.quote.push_back("*" + command);  // the star keeps a refusal from failing the request
  if (!perform(std::move(request), Stage::Operation).ok()) return nullptr;
  return transcript_.replyTo(command);
}

// A wrong size, from another server of the session listing the same path, only costs a SIZE.
std::optional<std::uint64_t> FtpConnection::listedSize(const std::string& remoteName) const {
  std::lock_guard lock(listedSizes_->mutex);
  return listedSizes_->sizes.find(remoteName.starts_with('/') ? remoteName
                                                              : pathInDirectory(remoteName));
}

// The time the folder's listing gave (MLSD's exact one, or LIST's to the minute or the day):
// a downloaded file keeps it, with no command to ask for it.
std::optional<std::int64_t> FtpConnection::listedTime(const std::string& remoteName) const {
  std::lock_guard lock(listedSizes_->mutex);
  return listedSizes_->sizes.findTime(remoteName.starts_with('/') ? remoteName
                                                                  : pathInDirectory(remoteName));
}

Outcome FtpConnection::retrieve(const std::string& remoteName, DownloadTarget& target,
                                TransferType type) {
  Received received = Received::Broken;
  Outcome outcome = receive(remoteName, target, type, received);
  if (!outcome.ok()) return outcome;
  const Outcome committed = target.commit();
  return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
}

// The file's bytes after those the target holds (REST), or, where the server refuses to
// start anywhere but at the beginning, all of them again.
Outcome FtpConnection::receive(const std::string& remoteName, DownloadTarget& target,
                               TransferType type, Received& how) {
  how = Received::Broken;
  // An ASCII file changes on the way: where it broke off says nothing of where it stands here.
  if (type == TransferType::Ascii && target.size() > 0 && !target.restart()) {
    return *target.failure();
  }
  Request request;
  request.quote = cwdBeforeNamedCommand();
  // NOCWD: RETR with the path as given. (Appended: GCC 12 warns wrongly on "/" + a temporary.)
  request.path = std::string("/").append(percentEncode(serverPath(remoteName)));
  request.noBody = false;
  // In ASCII mode libcurl itself turns CR LF, and a CR alone, into LF here (not on Windows).
  request.type = type;
  // Sent by us: libcurl's own resume asks SIZE first and stops at that size, so a server that
  // took REST but sent from the start would pass unseen; this way it sends too much.
  const std::string rest = "REST " + std::to_string(target.size());
  if (target.size() > 0) request.prequote = {"*" + rest};
  // A server whose 150 reply names no size (pyftpdlib) still lets the progress show a total.
  CallMonitor* monitor = threadMonitor();
  const auto listed = listedSize(remoteName);
  if (monitor != nullptr && listed) monitor->bytesTotal = static_cast<std::int64_t>(*listed);
  goOnFrom(monitor, static_cast<std::int64_t>(target.size()));
  bool restAnswered = target.size() == 0;
  std::uint64_t kept = target.size();
  auto startOverWhereRestRefused = [&] {
    restAnswered = true;
    const Reply* reply = transcript_.replyTo(rest);
    if (reply != nullptr && reply->code == 350) return true;
    kept = 0;
    return target.restart();
  };
  request.onData = [&](std::string_view bytes) {
    if (!restAnswered && !startOverWhereRestRefused()) return false;
    return target.write(bytes.data(), bytes.size());
  };
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (outcome.ok() && !restAnswered) (void)startOverWhereRestRefused();  // an empty file
  goOnFrom(monitor, 0);
  if (target.failure()) return Outcome::failure(target.failure()->error, outcome.reply);
  if (!outcome.ok()) return outcome;
  // ASCII transfers change the size on the way.
  if (type == TransferType::Binary && !receivedWhole(remoteName, listed, target.size(), kept)) {
    how = Received::WrongSize;
    return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
  }
  // The listed time is what the committed file gets; both ways of committing see it.
  if (const auto time = listedTime(remoteName)) target.keepTime(*time);
  how = Received::Whole;
  return outcome;
}

}  // namespace inet
