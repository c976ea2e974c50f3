// Filling find records from listing entries.
#include "platform/inet/find_data.h"

#include <fnmatch.h>

#include <algorithm>
#include <string>

namespace inet {

namespace {

// FILETIME counts 100 ns steps since 1601-01-01.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

FILETIME fileTime(std::int64_t secondsSince1970) {
  const auto ticks =
      static_cast<std::uint64_t>(secondsSince1970 + kSecondsFrom1601To1970) * 10000000u;
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// A link's target may be a folder or a file: asking the server for each link would cost a
// round trip apiece, so the caller learns it when it first tries to enter the link.
DWORD attributesOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::Directory:
      return FILE_ATTRIBUTE_DIRECTORY;
    case EntryKind::Link:
      return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    case EntryKind::File:
      break;
  }
  return FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

void fillFindData(const ListingEntry& entry, WIN32_FIND_DATA& record) {
  record = WIN32_FIND_DATA{};
  record.dwFileAttributes = attributesOf(entry.kind);
  if (entry.modified && *entry.modified > -kSecondsFrom1601To1970) {
    record.ftLastWriteTime = fileTime(*entry.modified);
  }
  record.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
  const std::size_t length = std::min<std::size_t>(entry.name.size(), MAX_PATH - 1);
  std::copy_n(entry.name.data(), length, record.cFileName);
  record.fullName = entry.name;
  record.linkTarget = entry.linkTarget;
  record.identity = entry.identity;
}

bool matchesPattern(std::string_view pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  return fnmatch(std::string(pattern).c_str(), name.c_str(), 0) == 0;
}

}  // namespace inet
