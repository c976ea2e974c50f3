// Directory listings as FTP servers send them (MLSD, Unix `ls -l`, DOS/IIS) -> entries.
// Pure functions: no network, no libcurl.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

enum class EntryKind { File, Directory, Link };

struct ListingEntry {
  std::string name;  // verbatim, spaces included
  EntryKind kind = EntryKind::File;
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified;  // seconds since 1970, as the server shows it
  std::string linkTarget;                // for links shown as `name -> target`
  std::uint64_t identity = 0;            // MLSD's "unique" fact, hashed; 0 when none

  bool operator==(const ListingEntry&) const = default;
};

// Far above any real listing line (a name of 255 bytes and its facts).
constexpr std::size_t kMaxListingLineBytes = 64 * 1024;

// Cuts a listing arriving in pieces into lines; a line ends with LF or CR LF. A line longer
// than the bound ends the splitting: nothing more is taken.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLineBytes = kMaxListingLineBytes)
      : maxLineBytes_(maxLineBytes) {}
  void feed(std::string_view bytes, std::vector<std::string>& lines);
  void finish(std::vector<std::string>& lines);  // the last line when it has no line end
  bool lineTooLong() const { return lineTooLong_; }

 private:
  bool tooLong(std::size_t length);

  std::size_t maxLineBytes_;
  std::string pending_;
  bool lineTooLong_ = false;
};

// Each returns nullopt for lines that are no entry: ".", "..", "total 12", the directory
// itself (MLSD cdir/pdir), and anything it cannot read.
std::optional<ListingEntry> parseMlsdLine(std::string_view line);
// `now` decides the year of recent entries, which `ls -l` shows with a time instead.
std::optional<ListingEntry> parseUnixLine(std::string_view line, std::int64_t now);
std::optional<ListingEntry> parseDosLine(std::string_view line);

enum class ListingFormat { Mlsd, List };

// A LIST line: Unix or DOS, whichever reads it.
std::optional<ListingEntry> parseListLine(std::string_view line, std::int64_t now);
std::optional<ListingEntry> parseListingLine(std::string_view line, ListingFormat format,
                                             std::int64_t now);

}  // namespace inet
