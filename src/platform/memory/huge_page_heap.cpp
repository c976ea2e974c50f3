#include "platform/memory/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace memory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Requests below this come from the heap rather than from mmap (glibc's default).
constexpr std::size_t kMmapThreshold = 128 << 10;

std::uintptr_t heapEnd() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// The free top of the heap starts at its end less the top chunk glibc keeps there.
std::uintptr_t freeTopStart() {
  return heapEnd() - mallinfo2().keepcost;
}

// Fills the free top below `begin` with one block that is kept and never written, so that the
// next blocks come from `begin` on (only the filler's header is written, in a page already in
// use). glibc places a block taken from the top at the top's start, after a size field.
void skipTo(std::uintptr_t begin) {
  constexpr std::uintptr_t kSizeField = sizeof(std::size_t);
  const std::uintptr_t top = freeTopStart();
  if (begin <= top || begin - top < 4 * kSizeField) return;
  void* filler = std::malloc(begin - top - kSizeField);
  if (filler != reinterpret_cast<void*>(top + 2 * kSizeField)) {
    std::free(filler);  // another allocator, or a free block elsewhere served it
    return;
  }
  static void* const kept = filler;
  (void)kept;
}

}  // namespace

std::size_t reserveHugePageHeap(std::size_t bytes) {
  const int pad = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX / 2));
  // Every later growth keeps a reserve this size and the top is only given back beyond twice
  // that, so the marked range stays the heap's.
  if (mallopt(M_TOP_PAD, pad) == 0 || mallopt(M_TRIM_THRESHOLD, 2 * pad) == 0) return 0;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
  // A block one byte larger than the heap's free top makes it grow now, by the pad as well.
  const std::size_t freeTop = mallinfo2().keepcost;
  if (freeTop + 1 >= kMmapThreshold) return 0;
  const std::uintptr_t top = freeTopStart();
  void* block = std::malloc(freeTop + 1);
  std::free(block);
  // The 2 MiB page holding the top's first bytes already has small pages: start above it.
  const std::uintptr_t begin = (top & ~(kHugePage - 1)) + kHugePage;
  const std::uintptr_t end = heapEnd() & ~(kHugePage - 1);
  if (block == nullptr || end <= begin) return 0;
  if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return 0;
  skipTo(begin);
  return end - begin;
}

}  // namespace memory
