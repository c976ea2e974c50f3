// The FTP operations that read: listing and download.
#include <ctime>

#include "platform/inet/ftp_connection.h"
#include "platform/inet/input_check.h"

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

ListingResult FtpConnection::list() {
  const ListingFormat format = features_.mlst ? ListingFormat::Mlsd : ListingFormat::List;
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
  // A server that lists without end would take all memory.
  const EngineLimits& limits = settings_.limits;
  LineSplitter splitter(limits.listingLineBytes);
  std::vector<std::string> lines;
  ListingResult result;
  auto take = [&] {
    for (const std::string& line : lines) {
      if (auto entry = parseListingLine(line, format, now))
        result.entries.push_back(std::move(*entry));
    }
    lines.clear();
    return !splitter.lineTooLong() && result.entries.size() <= limits.listingEntries;
  };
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
  CallMonitor* monitor = threadMonitor();
  request.onData = [&](std::string_view bytes) {
    splitter.feed(bytes, lines);
    const bool more = take();
    if (monitor != nullptr) monitor->entriesRead = static_cast<std::int64_t>(result.entries.size());
    return more;
  };
  result.end = perform(std::move(request), Stage::Operation);
  if (!take()) return tooLongListing(std::move(result));
  if (!result.end.ok()) return result;  // a cut last line may be a cut name: leave it out
  splitter.finish(lines);
  take();
  return result;
}

// Nothing of a listing past the bounds is kept: the memory goes back at once.
ListingResult FtpConnection::tooLongListing(ListingResult result) {
  ListingEntries().swap(result.entries);
  result.end = Outcome::failure(ERROR_NOT_ENOUGH_MEMORY, result.end.reply);
  return result;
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
bool FtpConnection::receivedWhole(const std::string& remoteName,
                                  std::optional<std::uint64_t> listed, std::uint64_t received) {
  if (const auto announced = announcedDownloadSize()) return *announced == received;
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
  Request request;
  request.quote = cwdBeforeNamedCommand();
  // NOCWD: RETR with the path as given. (Appended: GCC 12 warns wrongly on "/" + a temporary.)
  request.path = std::string("/").append(percentEncode(serverPath(remoteName)));
  request.noBody = false;
  // In ASCII mode libcurl itself turns CR LF, and a CR alone, into LF here (not on Windows).
  request.type = type;
  // A server whose 150 reply names no size (pyftpdlib) still lets the progress show a total.
  CallMonitor* monitor = threadMonitor();
  const auto listed = listedSize(remoteName);
  if (monitor != nullptr && listed) monitor->bytesTotal = static_cast<std::int64_t>(*listed);
  std::uint64_t received = 0;
  request.onData = [&target, &received](std::string_view bytes) {
    received += bytes.size();
    return target.write(bytes.data(), bytes.size());
  };
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (target.failure()) return Outcome::failure(target.failure()->error, outcome.reply);
  if (!outcome.ok()) return outcome;
  // ASCII transfers change the size on the way.
  if (type == TransferType::Binary && !receivedWhole(remoteName, listed, received)) {
    return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
  }
  if (const auto time = listedTime(remoteName)) target.keepTime(*time);
  const Outcome committed = target.commit();
  return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
}

}  // namespace inet
