// Transfers that survive a dropped connection: tried again after a wait, going on from where
// they broke; a partial download kept against its source, an upload's temporary file resumed.
#include "platform/inet/ftp_connection.h"
#include "platform/inet/resumed_download.h"

namespace inet {

Outcome FtpConnection::withRetries(const std::function<Outcome()>& attempt,
                                   const std::function<bool()>& settled) {
  return inet::withRetries(retryClockOf(settings_.timeouts), threadMonitor(), attempt, settled,
                           &tracer_);
}

PartialSource FtpConnection::partialSource(const std::string& remoteName,
                                           const ListedFile& listed) const {
  const std::string path = remoteName.starts_with('/') ? remoteName : pathInDirectory(remoteName);
  return {settings_.address.urlAuthority(), path, listed};
}

Outcome FtpConnection::retrieveResumable(const std::string& remoteName, DownloadTarget& target,
                                         TransferType type, const ListedFile& listed) {
  return receiveResumed(target, type, listed,
                        {retryClockOf(settings_.timeouts), threadMonitor(),
                         [&](Received& how) { return receive(remoteName, target, type, how); },
                         [&] { return checksumMatches(remoteName, target); }, &tracer_});
}

// True where the server offers no checksum, or can't give it now.
bool FtpConnection::checksumMatches(const std::string& remoteName, DownloadTarget& target) {
  const ChecksumWay& way = checksumWay(features_.checksum);
  if (way.command == ChecksumCommand::None || target.size() == 0) return true;
  const std::string command = std::string(way.feature) + " " + serverPath(remoteName);
  Request request;
  request.quote = cwdBeforeNamedCommand();
  if (way.feature == "HASH") request.quote.push_back("*OPTS HASH " + std::string(way.algorithm));
  request.quote.push_back("*" + command);
  if (!perform(std::move(request), Stage::Operation).ok()) return true;
  const Reply* reply = transcript_.replyTo(command);
  const auto theirs = reply != nullptr ? checksumInReply(reply->text, way.hexLength) : std::nullopt;
  if (!theirs) return true;
  const auto ours = target.checksum(way.algorithm);
  return !ours || *ours == *theirs;
}

std::uint64_t FtpConnection::resumePoint(UploadSource& source, const std::string& temporary) {
  const std::optional<std::uint64_t> held = heldOnServer(source, temporary);
  if (!held) (void)deleteTemporary(temporary);
  return held.value_or(0);
}

// SIZE in binary: some servers (pyftpdlib) refuse it in ASCII mode, the mode of listings.
std::optional<std::uint64_t> FtpConnection::heldOnServer(UploadSource& source,
                                                         const std::string& path) {
  const std::string size = "SIZE " + path;
  Request request;
  request.quote = cwdBeforeNamedCommand();
  request.quote.push_back("*TYPE I");
  request.quote.push_back("*" + size);
  if (!perform(std::move(request), Stage::Operation).ok()) return 0;
  const Reply* reply = transcript_.replyTo(size);
  const auto onServer = reply != nullptr ? sizeFromSizeReply(*reply) : std::nullopt;
  if (!onServer || *onServer == 0) return 0;
  const auto whole = source.wireSize();
  // Longer than the file, or other bytes: not the start of this file, whatever it is.
  if (!whole || *onServer > *whole || !startMatches(source, path, *onServer)) return std::nullopt;
  return *onServer;
}

// Straight onto the target: its bytes are the user's own start of the file, which a temporary
// copy could only repeat in full.
Outcome FtpConnection::appendToShorter(UploadSource& source, const std::string& target,
                                       TransferType type, std::uint64_t from) {
  if (!source.skipTo(from)) return Outcome::failure(ERROR_READ_FAULT);
  CallMonitor* monitor = threadMonitor();
  goOnFrom(monitor, static_cast<std::int64_t>(from));
  Outcome outcome = storeAs(source, target, type, keptTime(source, target), true);
  goOnFrom(monitor, 0);
  return outcome;
}

// HASH of the range the temporary file holds, where the server offers both; true where it
// offers no such check or can't give it now.
bool FtpConnection::startMatches(const UploadSource& source, const std::string& temporary,
                                 std::uint64_t length) {
  const ChecksumWay& way = checksumWay(features_.checksum);
  if (!features_.range || way.feature != "HASH") return true;
  const std::string command = "HASH " + temporary;
  Request request;
  request.quote = cwdBeforeNamedCommand();
  // The range's end is inclusive; "RANG 1 0" sets it back to the whole file.
  for (const std::string& step :
       {"*OPTS HASH " + std::string(way.algorithm), "*RANG 0 " + std::to_string(length - 1),
        "*" + command, std::string("*RANG 1 0")}) {
    request.quote.push_back(step);
  }
  if (!perform(std::move(request), Stage::Operation).ok()) return true;
  const Reply* reply = transcript_.replyTo(command);
  const auto theirs = reply != nullptr ? checksumInReply(reply->text, way.hexLength) : std::nullopt;
  if (!theirs) return true;
  const auto ours = source.checksumOfStart(way.algorithm, length);
  return !ours || *ours == *theirs;
}

}  // namespace inet
