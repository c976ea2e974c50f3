// The FTP operations that read: listing (with links resolved) and download.
#include <ctime>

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
  result.end = resolveLinks(result.entries);
  return result;
}

// Nothing of a listing past the bounds is kept: the memory goes back at once.
ListingResult FtpConnection::tooLongListing(ListingResult result) {
  ListingEntries().swap(result.entries);
  result.end = Outcome::failure(ERROR_NOT_ENOUGH_MEMORY, result.end.reply);
  return result;
}

// A link is shown as a folder when the server lets us into it, so a link to a folder can be
// browsed; pyftpdlib already reports those as type=dir, vsftpd shows `l` entries. One CWD
// per link, all in one request, then back to our directory.
Outcome FtpConnection::resolveLinks(ListingEntries& entries) {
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
  // NOCWD: RETR <name>, relative. (Appended: GCC 12 warns wrongly on "/" + a temporary.)
  request.path = std::string("/").append(percentEncode(remoteName));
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

}  // namespace inet
