// Listing parsers, one function per format, each with a sample line from a real server.
#include "platform/inet/listing_parser.h"

#include <array>
#include <charconv>
#include <ctime>
#include <functional>

namespace inet {

namespace {

struct Token {
  std::string_view text;
  std::size_t end = 0;  // position after the token in the line
};

// The first `count` space-separated tokens with their positions.
std::vector<Token> leadingTokens(std::string_view line, std::size_t count) {
  std::vector<Token> tokens;
  tokens.reserve(count);
  std::size_t position = 0;
  while (tokens.size() < count) {
    position = line.find_first_not_of(' ', position);
    if (position == std::string_view::npos) break;
    std::size_t end = line.find(' ', position);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back({line.substr(position, end - position), end});
    position = end;
  }
  return tokens;
}

std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil); a day
// past the month's end runs on into the next month, as timegm does.
std::int64_t daysSince1970(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t secondsSince1970(int year, int month, int day, int hour, int minute, int second) {
  return daysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The UTC year of a time (the inverse of daysSince1970, year part only).
int yearOf(std::int64_t seconds) {
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  return static_cast<int>(yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0));
}

bool isDotOrDotDot(std::string_view name) {
  return name == "." || name == "..";
}

// "HH:MM" -> minutes since midnight.
std::optional<int> clockMinutes(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const auto hours = number(text.substr(0, 2));
  const auto minutes = number(text.substr(3, 2));
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return static_cast<int>(*hours * 60 + *minutes);
}

}  // namespace

bool LineSplitter::tooLong(std::size_t length) {
  if (length <= maxLineBytes_) return false;
  lineTooLong_ = true;
  std::string().swap(pending_);  // its memory goes now
  return true;
}

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines) {
  std::size_t start = 0;
  std::size_t end;
  while (!lineTooLong_ && (end = bytes.find('\n', start)) != std::string_view::npos) {
    if (tooLong(pending_.size() + end - start)) return;
    pending_.append(bytes.substr(start, end - start));
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    lines.push_back(std::move(pending_));
    pending_.clear();
    start = end + 1;
  }
  if (lineTooLong_ || tooLong(pending_.size() + bytes.size() - start)) return;
  pending_.append(bytes.substr(start));
}

void LineSplitter::finish(std::vector<std::string>& lines) {
  if (!pending_.empty() && !lineTooLong_) lines.push_back(std::move(pending_));
  pending_.clear();
}

// ---- MLSD -------------------------------------------------------------------------------

namespace {

// "20201231235959" or "20201231235959.123", always UTC.
std::optional<std::int64_t> mlsdTime(std::string_view text) {
  if (text.size() < 14) return std::nullopt;
  std::array<int, 6> parts{};
  constexpr std::array<std::pair<std::size_t, std::size_t>, 6> kSpans{
      {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}}};
  for (std::size_t i = 0; i < kSpans.size(); ++i) {
    const auto value = number(text.substr(kSpans[i].first, kSpans[i].second));
    if (!value) return std::nullopt;
    parts[i] = static_cast<int>(*value);
  }
  return secondsSince1970(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

// Applies one "name=value" fact; false when the entry is the directory itself.
bool applyMlsdFact(std::string_view fact, ListingEntry& entry) {
  const auto equals = fact.find('=');
  if (equals == std::string_view::npos) return true;
  const std::string_view name = fact.substr(0, equals);
  const std::string_view value = fact.substr(equals + 1);
  if (equalsIgnoringCase(name, "type")) {
    if (equalsIgnoringCase(value, "cdir") || equalsIgnoringCase(value, "pdir")) return false;
    // A repeated type fact replaces the earlier one whole, link target included.
    entry.kind = EntryKind::File;
    entry.linkTarget.clear();
    if (equalsIgnoringCase(value, "dir")) entry.kind = EntryKind::Directory;
    // "OS.unix=slink:/target" (ProFTPD), "OS.unix=symlink" (others)
    if (equalsIgnoringCase(value.substr(0, 13), "os.unix=slink") ||
        equalsIgnoringCase(value.substr(0, 15), "os.unix=symlink")) {
      entry.kind = EntryKind::Link;
      const auto colon = value.find(':');
      if (colon != std::string_view::npos) entry.linkTarget = value.substr(colon + 1);
    }
  } else if (equalsIgnoringCase(name, "size")) {
    entry.size = static_cast<std::uint64_t>(number(value).value_or(0));
  } else if (equalsIgnoringCase(name, "modify")) {
    entry.modified = mlsdTime(value);
  } else if (equalsIgnoringCase(name, "unique") && !value.empty()) {
    // Eight bytes rather than the text: a folder of millions keeps one per entry.
    entry.identity = std::hash<std::string_view>{}(value) | 1;
  }
  return true;
}

}  // namespace

// pyftpdlib:
//   modify=20201231235959;perm=radfwMT;size=3;type=file;unique=fe00ga72227; a file.txt
// The facts end at the first space; everything after it is the name, spaces and all.
std::optional<ListingEntry> parseMlsdLine(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos || space + 1 >= line.size()) return std::nullopt;
  ListingEntry entry;
  entry.name = line.substr(space + 1);
  std::string_view facts = line.substr(0, space);
  while (!facts.empty()) {
    const auto semicolon = facts.find(';');
    if (!applyMlsdFact(facts.substr(0, semicolon), entry)) return std::nullopt;
    facts = semicolon == std::string_view::npos ? std::string_view() : facts.substr(semicolon + 1);
  }
  if (isDotOrDotDot(entry.name)) return std::nullopt;
  return entry;
}

// ---- Unix ls -l ----------------------------------------------------------------------------

namespace {

std::optional<int> monthNumber(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths{
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (equalsIgnoringCase(text, kMonths[i])) return static_cast<int>(i + 1);
  }
  return std::nullopt;
}

struct UnixDate {
  std::int64_t seconds = 0;
  std::size_t lastToken = 0;  // index of the date's last token
};

// "Jan 31 12:00" (within the last half year) or "Jan 31  2020".
std::optional<UnixDate> classicDate(const std::vector<Token>& tokens, std::size_t i,
                                    std::int64_t now) {
  if (i + 2 >= tokens.size()) return std::nullopt;
  const auto month = monthNumber(tokens[i].text);
  const auto day = number(tokens[i + 1].text);
  if (!month || !day || *day < 1 || *day > 31) return std::nullopt;
  const std::string_view last = tokens[i + 2].text;
  if (const auto minutes = clockMinutes(last)) {
    int year = yearOf(now);
    auto seconds = secondsSince1970(year, *month, *day, *minutes / 60, *minutes % 60, 0);
    if (seconds > now + 86400)
      seconds = secondsSince1970(--year, *month, *day, *minutes / 60, *minutes % 60, 0);
    return UnixDate{seconds, i + 2};
  }
  const auto year = number(last);
  if (last.size() != 4 || !year) return std::nullopt;
  return UnixDate{secondsSince1970(static_cast<int>(*year), *month, *day, 0, 0, 0), i + 2};
}

// "2020-01-31 12:00" (ls --time-style=long-iso).
std::optional<UnixDate> isoDate(const std::vector<Token>& tokens, std::size_t i) {
  if (i + 1 >= tokens.size()) return std::nullopt;
  const std::string_view date = tokens[i].text;
  const auto minutes = clockMinutes(tokens[i + 1].text);
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !minutes) return std::nullopt;
  const auto year = number(date.substr(0, 4));
  const auto month = number(date.substr(5, 2));
  const auto day = number(date.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  return UnixDate{secondsSince1970(static_cast<int>(*year), static_cast<int>(*month),
                                   static_cast<int>(*day), *minutes / 60, *minutes % 60, 0),
                  i + 1};
}

bool looksLikeUnixMode(std::string_view text) {
  return text.size() >= 10 && std::string_view("-dlbcpsD").find(text[0]) != std::string_view::npos;
}

EntryKind unixKind(char type) {
  if (type == 'd') return EntryKind::Directory;
  if (type == 'l') return EntryKind::Link;
  return EntryKind::File;
}

}  // namespace

// vsftpd (numeric owner and group), then a link and a device as `ls -l` shows them:
//   -rw-r--r--    1 1000     1000         4096 Jan 31 12:00  two  spaces
//   lrwxrwxrwx    1 1000     1000            3 Jan 31  2020 link -> sub
//   crw-rw-rw-    1 root     root       1,   3 Jan 31 12:00 null
// Some servers leave out the group. The date is found by its shape; the size precedes it;
// exactly one space follows it, then the name verbatim.
std::optional<ListingEntry> parseUnixLine(std::string_view line, std::int64_t now) {
  const std::vector<Token> tokens = leadingTokens(line, 10);
  if (tokens.empty() || !looksLikeUnixMode(tokens[0].text)) return std::nullopt;
  for (std::size_t i = 3; i < tokens.size(); ++i) {
    auto date = classicDate(tokens, i, now);
    if (!date) date = isoDate(tokens, i);
    const auto size = number(tokens[i - 1].text);
    if (!date || !size) continue;
    const std::size_t nameStart = tokens[date->lastToken].end + 1;
    if (nameStart >= line.size()) return std::nullopt;
    ListingEntry entry{std::string(line.substr(nameStart)),
                       unixKind(tokens[0].text[0]),
                       static_cast<std::uint64_t>(*size),
                       date->seconds,
                       {}};
    const auto arrow = entry.name.find(" -> ");
    if (entry.kind == EntryKind::Link && arrow != std::string::npos) {
      entry.linkTarget = entry.name.substr(arrow + 4);
      entry.name.resize(arrow);
    }
    if (entry.name.empty() || isDotOrDotDot(entry.name)) return std::nullopt;
    return entry;
  }
  return std::nullopt;
}

// ---- DOS / IIS ----------------------------------------------------------------------------

namespace {

// "01-31-20" or "01-31-2020"; two-digit years below 70 are in this century.
std::optional<std::int64_t> dosDay(std::string_view text) {
  if ((text.size() != 8 && text.size() != 10) || text[2] != '-' || text[5] != '-') {
    return std::nullopt;
  }
  const auto month = number(text.substr(0, 2));
  const auto day = number(text.substr(3, 2));
  auto year = number(text.substr(6));
  if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  if (text.size() == 8) *year += *year < 70 ? 2000 : 1900;
  return secondsSince1970(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day),
                          0, 0, 0);
}

// "03:04PM", "12:00AM" (midnight), "12:00PM" (noon), or "15:04".
std::optional<int> dosClockMinutes(std::string_view text) {
  if (text.size() == 5) return clockMinutes(text);
  if (text.size() != 7) return std::nullopt;
  const auto minutes = clockMinutes(text.substr(0, 5));
  const std::string_view suffix = text.substr(5);
  const bool pm = equalsIgnoringCase(suffix, "PM");
  if (!minutes || *minutes >= 13 * 60 || *minutes < 60 ||
      (!pm && !equalsIgnoringCase(suffix, "AM"))) {
    return std::nullopt;
  }
  const int hour = *minutes / 60 % 12 + (pm ? 12 : 0);
  return hour * 60 + *minutes % 60;
}

// IIS pads the <DIR>-or-size field to a fixed width, so names start at column 39 and keep
// their leading spaces; other DOS-style servers get the name after the field's spaces.
constexpr std::size_t kIisNameColumn = 39;

std::size_t dosNameStart(std::string_view line, const Token& field, bool directory) {
  const bool iisLayout =
      line.size() > kIisNameColumn && field.end <= kIisNameColumn - 1 &&
      line.substr(field.end, kIisNameColumn - field.end).find_first_not_of(' ') ==
          std::string_view::npos;
  if (iisLayout) return kIisNameColumn;
  if (!directory) return field.end + 1;
  const auto start = line.find_first_not_of(' ', field.end);
  return start == std::string_view::npos ? line.size() : start;
}

}  // namespace

// IIS:
//   01-31-20  03:04PM       <DIR>          a folder
//   01-31-20  12:00AM                 1234 a file.txt
std::optional<ListingEntry> parseDosLine(std::string_view line) {
  const std::vector<Token> tokens = leadingTokens(line, 3);
  if (tokens.size() < 3) return std::nullopt;
  const auto day = dosDay(tokens[0].text);
  const auto minutes = dosClockMinutes(tokens[1].text);
  const bool directory = equalsIgnoringCase(tokens[2].text, "<DIR>");
  const auto size = directory ? std::optional<std::int64_t>(0) : number(tokens[2].text);
  if (!day || !minutes || !size) return std::nullopt;
  const std::size_t nameStart = dosNameStart(line, tokens[2], directory);
  if (nameStart >= line.size()) return std::nullopt;
  ListingEntry entry{std::string(line.substr(nameStart)),
                     directory ? EntryKind::Directory : EntryKind::File,
                     static_cast<std::uint64_t>(*size),
                     *day + *minutes * 60,
                     {}};
  if (isDotOrDotDot(entry.name)) return std::nullopt;
  return entry;
}

std::optional<ListingEntry> parseListLine(std::string_view line, std::int64_t now) {
  if (auto entry = parseUnixLine(line, now)) return entry;
  return parseDosLine(line);
}

std::optional<ListingEntry> parseListingLine(std::string_view line, ListingFormat format,
                                             std::int64_t now) {
  return format == ListingFormat::Mlsd ? parseMlsdLine(line) : parseListLine(line, now);
}

}  // namespace inet
