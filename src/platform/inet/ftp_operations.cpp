// The FTP operations that move data: listing (with links resolved), download, upload.
#include <ctime>
#include <random>

#include "platform/inet/ftp_connection.h"
#include "platform/inet/input_check.h"

namespace inet {

std::vector<std::string> FtpConnection::quoteStartingInDirectory(
    std::vector<std::string> commands) const {
  commands.insert(commands.begin(), "CWD " + directory_);
  return commands;
}

ListingResult FtpConnection::list() {
  const ListingFormat format = features_.mlst ? ListingFormat::Mlsd : ListingFormat::List;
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
  request.quote = quoteStartingInDirectory({});
  request.noBody = false;
  // Never a path or pattern after LIST: vsftpd answers 226 with nothing for a missing one.
  request.customRequest = format == ListingFormat::Mlsd ? "MLSD" : nullptr;
  request.onData = [&](std::string_view bytes) {
    splitter.feed(bytes, lines);
    return take();
  };
  result.end = perform(std::move(request), Stage::Operation);
  if (!take()) return tooLongListing(std::move(result));
  if (!result.end.ok()) return result;  // a cut last line may be a cut name: leave it out
  splitter.finish(lines);
  take();
  result.end = resolveLinks(result.entries);
  return result;
}

// Nothing of a listing past the bounds is kept: the memory goes back at once.
ListingResult FtpConnection::tooLongListing(ListingResult result) {
  std::vector<ListingEntry>().swap(result.entries);
  result.end = Outcome::failure(ERROR_NOT_ENOUGH_MEMORY, result.end.reply);
  return result;
}

// A link is shown as a folder when the server lets us into it, so a link to a folder can be
// browsed; pyftpdlib already reports those as type=dir, vsftpd shows `l` entries. One CWD
// per link, all in one request, then back to our directory.
Outcome FtpConnection::resolveLinks(std::vector<ListingEntry>& entries) {
  Request request;
  std::vector<ListingEntry*> links;
  for (ListingEntry& entry : entries) {
    if (entry.kind != EntryKind::Link) continue;
    entry.kind = EntryKind::File;  // unless the server lets us in
    if (!isSafeText(entry.name)) continue;
    links.push_back(&entry);
    request.quote.push_back("*CWD " + pathInDirectory(entry.name));
  }
  if (links.empty()) return lastReplyOutcome();
  request.quote.push_back("CWD " + directory_);
  Outcome outcome = perform(std::move(request), Stage::Operation);
  for (ListingEntry* link : links) {
    const Reply* reply = transcript_.replyTo("CWD " + pathInDirectory(link->name));
    if (reply != nullptr && reply->code / 100 == 2) link->kind = EntryKind::Directory;
  }
  return outcome;
}

// What the server said the file holds, in its 150 reply. A SIZE would tell it for servers
// that don't (pyftpdlib), at one round trip more per download.
std::optional<std::uint64_t> FtpConnection::announcedDownloadSize() const {
  for (const Exchange& exchange : transcript_.exchanges()) {
    if (!exchange.command.starts_with("RETR ")) continue;
    if (const auto size = sizeFromOpeningReply(exchange.reply)) return size;
  }
  return std::nullopt;
}

Outcome FtpConnection::retrieve(const std::string& remoteName, DownloadTarget& target,
                                TransferType type) {
  Request request;
  request.quote = quoteStartingInDirectory({});
  request.path = "/" + percentEncode(remoteName);  // NOCWD: RETR <name>, relative
  request.noBody = false;
  // In ASCII mode libcurl itself turns CR LF, and a CR alone, into LF here (not on Windows).
  request.type = type;
  std::uint64_t received = 0;
  request.onData = [&target, &received](std::string_view bytes) {
    received += bytes.size();
    return target.write(bytes.data(), bytes.size());
  };
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (target.failure()) return Outcome::failure(target.failure()->error, outcome.reply);
  if (!outcome.ok()) return outcome;
  // ASCII transfers change the size on the way.
  const auto announced = type == TransferType::Binary ? announcedDownloadSize() : std::nullopt;
  if (announced && *announced != received) {
    return Outcome::failure(ERROR_INTERNET_CONNECTION_ABORTED, outcome.reply);
  }
  const Outcome committed = target.commit();
  return committed.ok() ? outcome : Outcome::failure(committed.error, outcome.reply);
}

namespace {

// Unique enough in one folder: 36^8 names.
std::string temporaryUploadName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = ".vantreo-upload-";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % 36];
  return name;
}

bool isCode(const Reply* reply, int first, int last) {
  return reply != nullptr && reply->code >= first && reply->code <= last;
}

}  // namespace

Outcome FtpConnection::storeAs(UploadSource& source, const std::string& remoteName,
                               TransferType type, std::vector<std::string> afterwards) {
  Request request;
  request.quote = quoteStartingInDirectory({});
  request.postquote = std::move(afterwards);
  request.path = "/" + percentEncode(remoteName);  // NOCWD: STOR <name>, relative
  request.noBody = false;
  request.type = type;
  request.source = &source;
  Outcome outcome = perform(std::move(request), Stage::Operation);
  if (source.failure()) return Outcome::failure(source.failure()->error, outcome.reply);
  return outcome;
}

// The upload goes to a temporary name beside the target and replaces it only once the
// server confirmed the whole file, so a broken upload never truncates the file that was there.
Outcome FtpConnection::store(UploadSource& source, const std::string& remoteName,
                             TransferType type) {
  const std::string temporary = temporaryUploadName();
  Outcome outcome =
      storeAs(source, temporary, type, {"*RNFR " + temporary, "*RNTO " + remoteName});
  if (!outcome.ok() && refusedBeforeData("STOR " + temporary)) {
    // The server takes no such names (or nothing at all here): the name itself, as before.
    if (!source.rewind()) return outcome;
    return storeAs(source, remoteName, type, {});
  }
  if (!outcome.ok()) return deleteTemporary(temporary) ? outcome : undeleted(outcome, temporary);
  if (isCode(transcript_.replyTo("RNTO " + remoteName), 200, 299)) return outcome;
  if (isCode(transcript_.replyTo("RNFR " + temporary), 300, 399)) {
    // Some servers refuse to rename over an existing file.
    Request replace;
    replace.quote = quoteStartingInDirectory(
        {"*DELE " + remoteName, "*RNFR " + temporary, "*RNTO " + remoteName});
    const Outcome replaced = perform(std::move(replace), Stage::Operation);
    if (replaced.ok() && isCode(transcript_.replyTo("RNTO " + remoteName), 200, 299)) {
      return outcome;
    }
  }
  // No renames here: the file goes straight to its name, as a plain STOR would.
  const bool deleted = deleteTemporary(temporary);
  if (!source.rewind()) return Outcome::failure(ERROR_READ_FAULT, outcome.reply);
  Outcome direct = storeAs(source, remoteName, type, {});
  return deleted ? direct : undeleted(direct, temporary);
}

// A reply of 4xx or 5xx to the command, with no 1xx before it: no data went.
bool FtpConnection::refusedBeforeData(const std::string& command) const {
  bool started = false;
  for (const Exchange& exchange : transcript_.exchanges()) {
    if (exchange.command == command && exchange.reply.code < 200) started = true;
  }
  return !started && isCode(transcript_.replyTo(command), 400, 599);
}

bool FtpConnection::deleteTemporary(const std::string& temporary) {
  Request request;
  request.quote = quoteStartingInDirectory({"*DELE " + temporary});
  const Outcome deleted = perform(std::move(request), Stage::Operation);
  return deleted.ok() && isCode(transcript_.replyTo("DELE " + temporary), 200, 299);
}

// The last response tells the user what is left on the server.
Outcome FtpConnection::undeleted(Outcome outcome, const std::string& temporary) {
  outcome.reply += "\r\nThe partly sent file " + temporary + " could not be deleted from the server.";
  return outcome;
}

}  // namespace inet
