// Filling find records from listing entries.
#include "platform/inet/find_data.h"

#include <fnmatch.h>

#include <algorithm>
#include <string>

#include "platform/inet/wininet_helpers.h"

namespace inet {

namespace {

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
  if (entry.modified) record.ftLastWriteTime = fileTimeOf(*entry.modified);
  record.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
  const std::size_t length = std::min<std::size_t>(entry.name.size(), MAX_PATH - 1);
  std::copy_n(entry.name.data(), length, record.cFileName);
  record.fullName = entry.name;
  record.linkTarget = entry.linkTarget;
  record.identity = entry.identity;
  record.owner = entry.owner;
  record.group = entry.group;
  record.unixMode = entry.mode ? *entry.mode : kNoUnixMode;
}

bool matchesPattern(std::string_view pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  return fnmatch(std::string(pattern).c_str(), name.c_str(), 0) == 0;
}

}  // namespace inet
