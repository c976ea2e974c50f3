// Upload: under a temporary name beside the target, renamed over it once complete.
#include <ctime>
#include <utility>

#include "platform/inet/ftp_connection.h"
#include "platform/inet/limits.h"
#include "platform/inet/retry.h"

namespace inet {

namespace {

// "MFMT 20240131235959 path": the time in UTC.
std::string modificationTimeCommand(std::int64_t seconds, const std::string& path) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char stamp[32] = {};
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts) == 0) {
    return {};
  }
  return std::string("*MFMT ") + stamp + " " + path;
}

bool isCode(const Reply* reply, int first, int last) {
  return reply != nullptr && reply->code >= first && reply->code <= last;
}

}  // namespace

Outcome FtpConnection::storeAs(UploadSource& source, const std::string& remoteName,
                               TransferType type, std::vector<std::string> afterwards,
                               bool append) {
  Request request;
  request.append = append;
  request.quote = cwdBeforeNamedCommand();
  request.postquote = std::move(afterwards);
  // NOCWD: STOR with the path as given. (Appended: GCC 12 warns wrongly on "/" + a temporary.)
  request.path = std::string("/").append(percentEncode(remoteName));
  request.noBody = false;
  request.type = type;
  request.source = &source;
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (source.failure()) return Outcome::failure(source.failure()->error, outcome.reply);
  return outcome;
}

Outcome FtpConnection::store(UploadSource& source, const std::string& remoteName, TransferType type,
                             UploadMode mode, StoreTarget targetKind) {
  newFileStartKept_ = false;
  if (mode == UploadMode::Plain) return storeOnce(source, remoteName, type, mode, targetKind);
  Outcome outcome =
      withRetries([&] { return storeOnce(source, remoteName, type, mode, targetKind); });
  // What the tries of a new file left under its name was kept for the next try only.
  if (!outcome.ok() && newFileStartKept_) {
    newFileStartKept_ = false;
    return withoutTemporary(std::move(outcome), serverPath(remoteName));
  }
  return outcome;
}

// The upload goes to a temporary name beside the target and replaces it only once the
// server confirmed the whole file, so a broken upload never truncates the file that was there.
Outcome FtpConnection::storeOnce(UploadSource& source, const std::string& remoteName,
                                 TransferType type, UploadMode mode, StoreTarget targetKind) {
  uploadLeftover_.clear();
  const std::string target = serverPath(remoteName);
  if (!source.rewind()) return Outcome::failure(ERROR_READ_FAULT);
  // An ASCII file changes on the way: where it broke off says nothing of where it stands here.
  const bool resumable = mode == UploadMode::Resumable && type == TransferType::Binary;
  if (targetKind == StoreTarget::New) return storeNew(source, target, type, resumable);
  // A target that holds the start of the file goes on from there; anything else is replaced
  // as below.
  if (targetKind == StoreTarget::Shorter && type == TransferType::Binary) {
    const std::uint64_t held = heldOnServer(source, target).value_or(0);
    if (held > 0) return appendToShorter(source, target, type, held);
    if (!source.rewind()) return Outcome::failure(ERROR_READ_FAULT);
  }
  if (renamesRefused_) return storeAs(source, target, type, keptTime(source, target));
  const std::string temporary = serverPath(
      resumable ? resumableUploadName(source.identity() + '/' + target) : temporaryUploadName());
  // A small file is sent whole again rather than asked for (SIZE costs a round trip); its STOR
  // replaces what a broken upload of it left.
  const bool worthAsking = resumable && source.wireSize() >= limits::kSmallestResumedTransfer;
  const std::uint64_t from = worthAsking ? resumePoint(source, temporary) : 0;
  if (from > 0 && !source.skipTo(from)) return Outcome::failure(ERROR_READ_FAULT);
  CallMonitor* monitor = threadMonitor();
  goOnFrom(monitor, static_cast<std::int64_t>(from));
  const std::string command = (from > 0 ? "APPE " : "STOR ") + temporary;
  // The time goes on the temporary file, which the rename keeps: if the rename fails, the old
  // file keeps its own.
  std::vector<std::string> afterwards = keptTime(source, temporary);
  afterwards.insert(afterwards.end(), {"*RNFR " + temporary, "*RNTO " + target});
  Outcome outcome = storeAs(source, temporary, type, std::move(afterwards), from > 0);
  goOnFrom(monitor, 0);
  // Renamed: the file is in place, even if a cancel came in the last moment.
  if (isCode(transcript_.replyTo("RNTO " + target), 200, 299))
    return Outcome::success(outcome.reply);
  if (!outcome.ok() && refusedBeforeData(command)) {
    // The server takes no such names (or nothing at all here): the file goes straight to its
    // name, which is all such a server offers.
    if (!source.rewind()) return outcome;
    return storeAs(source, target, type, {});
  }
  if (!outcome.ok()) {
    // Failed or cancelled before the STOR went out: there is no file to take away.
    if (!transcript_.wasSent(command)) return outcome;
    // Left for the next attempt to go on from.
    if (resumable && isConnectionDrop(outcome) && !callCancelled()) return outcome;
    return withoutTemporary(outcome, temporary);
  }
  // Some servers refuse to rename over an existing file.
  const bool refusedOver = isCode(transcript_.replyTo("RNFR " + temporary), 300, 399);
  if (refusedOver && replaceTarget(temporary, target)) return outcome;
  // A cancel stops everything but the clean-up; no rename may follow it.
  if (callCancelled()) {
    return withoutTemporary(Outcome::failure(ERROR_INTERNET_OPERATION_CANCELLED), temporary);
  }
  // No renames here: the file goes straight to its name, as a plain STOR would, from now on.
  renamesRefused_ = true;
  const bool deleted = deleteTemporary(temporary);
  if (!source.rewind()) return Outcome::failure(ERROR_READ_FAULT, outcome.reply);
  Outcome direct = storeAs(source, target, type, {});
  return deleted ? direct : undeleted(direct, temporary);
}

// The local file's time on the server, where it lists MFMT: "overwrite if newer" and a second
// run over the same folder then compare like with like. Only after the server took the file.
std::vector<std::string> FtpConnection::keptTime(const UploadSource& source,
                                                 const std::string& path) const {
  if (!features_.mfmt) return {};
  std::string command = modificationTimeCommand(source.modified(), path);
  if (command.empty()) return {};
  return {std::move(command)};
}

// Nothing of that name was there, so nothing can be lost: the file goes to its name, and what
// a broken or cancelled upload left there is taken away as a temporary file would be. A
// resumable one keeps what a drop left for its next try, which goes on from there.
Outcome FtpConnection::storeNew(UploadSource& source, const std::string& target, TransferType type,
                                bool resumable) {
  const bool worthAsking =
      resumable && newFileStartKept_ && source.wireSize() >= limits::kSmallestResumedTransfer;
  const std::uint64_t from = worthAsking ? heldOnServer(source, target).value_or(0) : 0;
  if (from == 0 && !source.rewind()) return Outcome::failure(ERROR_READ_FAULT);
  Outcome outcome = from > 0 ? appendToShorter(source, target, type, from)
                             : storeAs(source, target, type, keptTime(source, target));
  const std::string command = (from > 0 ? "APPE " : "STOR ") + target;
  if (outcome.ok()) newFileStartKept_ = false;
  if (outcome.ok() || !transcript_.wasSent(command) || refusedBeforeData(command)) return outcome;
  newFileStartKept_ = resumable && isConnectionDrop(outcome) && !callCancelled();
  if (newFileStartKept_) return outcome;
  return withoutTemporary(outcome, target);
}

bool FtpConnection::replaceTarget(const std::string& temporary, const std::string& target) {
  Request replace;
  replace.quote = cwdBeforeNamedCommand();
  for (const std::string& command : {"*DELE " + target, "*RNFR " + temporary, "*RNTO " + target}) {
    replace.quote.push_back(command);
  }
  const Outcome replaced = perform(std::move(replace), Stage::Operation);
  return replaced.ok() && isCode(transcript_.replyTo("RNTO " + target), 200, 299);
}

// A reply of 4xx or 5xx to the command, with no 1xx before it: no data went.
bool FtpConnection::refusedBeforeData(const std::string& command) const {
  bool started = false;
  for (const Exchange& exchange : transcript_.exchanges()) {
    if (exchange.command == command && exchange.reply.code < 200) started = true;
  }
  return !started && isCode(transcript_.replyTo(command), 400, 599);
}

// Also after a cancel: a partly sent file must not stay on the server.
bool FtpConnection::deleteTemporary(const std::string& temporary) {
  const std::string command = "DELE " + temporary;
  Request request;
  request.quote = cwdBeforeNamedCommand();
  request.quote.push_back("*" + command);  // the star keeps a refusal from failing the request
  request.cleansUp = true;
  if (!perform(std::move(request), Stage::Operation).ok()) return false;
  return isCode(transcript_.replyTo(command), 200, 299);
}

Outcome FtpConnection::withoutTemporary(Outcome outcome, const std::string& temporary) {
  return deleteTemporary(temporary) ? outcome : undeleted(std::move(outcome), temporary);
}

// The last response tells the user what is left on the server, and so does uploadLeftover.
Outcome FtpConnection::undeleted(Outcome outcome, const std::string& temporary) {
  uploadLeftover_ = temporary;
  outcome.reply +=
      "\r\nThe partly sent file " + temporary + " could not be deleted from the server.";
  return outcome;
}

}  // namespace inet
