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
  const std::uintptr_t before = heapEnd();
  void* block = std::malloc(freeTop + 1);
  std::free(block);
  const std::uintptr_t after = heapEnd();
  const std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = after & ~(kHugePage - 1);
  if (block == nullptr || end <= begin) return 0;
  if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return 0;
  return end - begin;
}

}  // namespace memory
