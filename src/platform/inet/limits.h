// The limits the program keeps to, each named once: what a walk or a listing may take before it
// is taken for a server that lists without end, from which size a broken transfer goes on
// rather than starting again, and when a wait shows its progress.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limits {

// A walk goes no deeper below the folder it started from: a link loop the listing hides, or a
// hostile server, ends there.
constexpr int kDeepestWalkLevel = 64;
// Entries one listing, or one walk below a folder, may hold; about 140 bytes each in memory.
constexpr std::size_t kMostListingEntries = 3'000'000;
// A smaller file is sent or fetched whole again after a drop: asking where it broke costs a
// round trip, and keeping what arrived costs more than the bytes.
constexpr std::uint64_t kSmallestResumedTransfer = 256 * 1024;
// Quick work shows nothing; anything longer says what it is doing, refreshed at this period.
constexpr int kProgressShowAfterMs = 400;
constexpr int kProgressRefreshMs = 100;

}  // namespace limits
