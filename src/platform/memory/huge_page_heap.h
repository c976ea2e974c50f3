// Puts the heap that the program grows from here on onto transparent huge pages.
#pragma once

#include <cstddef>

namespace memory {

// Opening a folder of tens of thousands of entries allocates tens of megabytes of small
// objects at once. Each fresh 4 KiB page then costs a page fault, and on a virtual machine the
// faults took more time than the work done in the pages. This grows the heap by `bytes` now,
// keeps it from being trimmed, and asks the kernel for 2 MiB pages there (Linux, transparent
// huge pages in "madvise" or "always" mode); memory is still only taken when it is touched.
// Returns the size of the range marked, 0 where the kernel or the allocator does not allow it.
std::size_t reserveHugePageHeap(std::size_t bytes);

// What the program reserves at start: enough for the tree of a folder of 32,766 entries.
constexpr std::size_t kProgramHeapReserve = std::size_t{64} << 20;

}  // namespace memory
