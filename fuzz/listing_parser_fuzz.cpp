// libFuzzer target: directory listings cut into lines and read by every listing format.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/listing_parser.h"

namespace {

using inet::EntryKind;
using inet::ListingEntry;
using inet::ListingFormat;

// Mid-year, and just after New Year where "Dec 31 23:59" must fall into the year before.
constexpr std::int64_t kMidYear = 1718452800;  // 2024-06-15 12:00 UTC
constexpr std::int64_t kNewYear = 1704069000;  // 2024-01-01 00:30 UTC
constexpr std::int64_t kOneDay = 86400;

void require(bool holds, const char* what, std::string_view line) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\nline: [%.*s]\n", what, static_cast<int>(line.size()),
               line.data());
  std::abort();
}

std::vector<std::string> splitWhole(std::string_view bytes) {
  std::vector<std::string> lines;
  inet::LineSplitter splitter;
  splitter.feed(bytes, lines);
  splitter.finish(lines);
  return lines;
}

// The same listing must come out whatever pieces the network cut it into.
void checkSplitting(std::string_view bytes, const std::vector<std::string>& whole) {
  std::vector<std::string> byteByByte;
  inet::LineSplitter splitter;
  for (std::size_t i = 0; i < bytes.size(); ++i) splitter.feed(bytes.substr(i, 1), byteByByte);
  splitter.feed({}, byteByByte);
  splitter.finish(byteByByte);
  require(byteByByte == whole, "byte-by-byte split differs from the whole", bytes);

  std::vector<std::string> inThirds;
  inet::LineSplitter thirds;
  const std::size_t third = bytes.size() / 3;
  thirds.feed(bytes.substr(0, third), inThirds);
  thirds.feed(bytes.substr(third, third), inThirds);
  thirds.feed(bytes.substr(2 * third), inThirds);
  thirds.finish(inThirds);
  require(inThirds == whole, "split in thirds differs from the whole", bytes);

  for (const std::string& line : whole) {
    require(line.find('\n') == std::string::npos, "a line holds a line feed", line);
  }
}

// What every entry of every format must satisfy.
void checkEntry(const ListingEntry& entry, std::string_view line) {
  require(!entry.name.empty(), "entry with an empty name", line);
  require(entry.name != "." && entry.name != "..", "entry for . or ..", line);
  require(line.find(entry.name) != std::string_view::npos, "name is not part of the line", line);
  require(entry.kind == EntryKind::Link || entry.linkTarget.empty(),
          "link target on an entry that is no link", line);
}

void checkMlsd(std::string_view line) {
  const auto entry = inet::parseMlsdLine(line);
  const auto viaFormat = inet::parseListingLine(line, ListingFormat::Mlsd, kMidYear);
  require(entry == viaFormat, "parseListingLine(Mlsd) differs from parseMlsdLine", line);
  if (!entry) return;
  checkEntry(*entry, line);
  require(line.substr(line.find(' ') + 1) == entry->name,
          "MLSD name is not everything after the facts", line);
}

void checkList(std::string_view line, std::int64_t now) {
  const auto unix = inet::parseUnixLine(line, now);
  const auto dos = inet::parseDosLine(line);
  const auto list = inet::parseListLine(line, now);
  require(list == (unix ? unix : dos), "parseListLine is neither Unix nor DOS", line);
  require(list == inet::parseListingLine(line, ListingFormat::List, now),
          "parseListingLine(List) differs from parseListLine", line);
  for (const auto* entry : {&unix, &dos}) {
    if (!*entry) continue;
    checkEntry(**entry, line);
    require((*entry)->modified.has_value(), "LIST entry without a time", line);
  }
  if (dos) require(dos->kind != EntryKind::Link, "DOS entry read as a link", line);
}

// An entry whose time moves with `now` showed a clock time, which `ls -l` only shows for the
// last half year: read at either moment it must not lie more than a day in the future.
void checkRecentYear(std::string_view line) {
  const auto midYear = inet::parseUnixLine(line, kMidYear);
  const auto newYear = inet::parseUnixLine(line, kNewYear);
  require(midYear.has_value() == newYear.has_value(), "`now` decides whether a line reads", line);
  if (!midYear || midYear->modified == newYear->modified) return;
  require(*midYear->modified <= kMidYear + kOneDay && *newYear->modified <= kNewYear + kOneDay,
          "a clock-time entry lies more than a day in the future", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = splitWhole(bytes);
  checkSplitting(bytes, lines);
  for (const std::string& line : lines) {
    checkMlsd(line);
    checkList(line, kMidYear);
    checkList(line, kNewYear);
    checkRecentYear(line);
  }
  return 0;
}
