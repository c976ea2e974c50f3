// Listing entries as WIN32_FIND_DATA records, and the search pattern of a find.
#pragma once

#include <string_view>

#include "platform/inet/listing_parser.h"
#include "platform/inet/wininet.h"

namespace inet {

// Directories get FILE_ATTRIBUTE_DIRECTORY, everything else FILE_ATTRIBUTE_NORMAL; the
// name is cut to MAX_PATH - 1 bytes and NUL-terminated in cFileName, and whole in fullName.
void fillFindData(const ListingEntry& entry, WIN32_FIND_DATA& record);

// "*.*", "*" and "" take every entry, as on Windows; other patterns are shell wildcards.
bool matchesPattern(std::string_view pattern, const std::string& name);

}  // namespace inet
