// A download kept after it broke off: its file beside the target, named after the target, and
// beside that the record of the remote file it came from.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/wininet.h"

namespace inet {

// The remote file a partial download holds the start of.
struct PartialSource {
  std::string server;  // "host:port"
  std::string path;    // as sent to the server
  ListedFile listed;

  bool operator==(const PartialSource& other) const {
    return server == other.server && path == other.path && listed.size == other.listed.size &&
           listed.modified == other.listed.modified;
  }
};

// The same for the same text in every run and build (FNV-1a).
std::uint64_t stableHash(std::string_view text);

// Older partial downloads are deleted when found: their remote file has likely changed, and
// the disk they take is forgotten.
constexpr std::time_t kPartialLifetimeSeconds = 7 * 24 * 60 * 60;

// ".NAME.vantreo-partial" beside the target; for a name too long for that, a shorter one made
// from a hash of it. Hidden, as names starting with a dot are.
std::string partialPathFor(const std::string& target);
// Beside the partial file: what it came from.
std::string recordPathFor(const std::string& partialPath);
// The partial file a record belongs to; empty when `recordPath` names no record.
std::string partialPathOfRecord(const std::string& recordPath);
// Whether a folder entry is a partial file or its record.
bool isPartialName(const std::string& name);

bool writePartialRecord(const std::string& partialPath, const PartialSource& source);
std::optional<PartialSource> readPartialRecord(const std::string& partialPath);
void removePartial(const std::string& partialPath);

// The bytes of the partial download kept for `target` when it holds the start of `source`.
// One older than kPartialLifetimeSeconds, or of the same server and path with another size or
// date, is deleted; one of another remote file is left for a download of it to replace.
std::optional<std::uint64_t> usablePartial(const std::string& target, const PartialSource& source);

}  // namespace inet
