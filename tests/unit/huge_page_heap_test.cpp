// The heap reserve on huge pages: the kernel's own account of the process's mappings.
#include "platform/memory/huge_page_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool hugePages = false;  // madvise(MADV_HUGEPAGE): "hg" among the VmFlags
};

std::vector<Mapping> mappings() {
  std::vector<Mapping> found;
  std::ifstream smaps("/proc/self/smaps");
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
      found.push_back({begin, end, false});
    } else if (line.starts_with("VmFlags:") && !found.empty()) {
      found.back().hugePages = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return found;
}

bool onHugePages(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Mapping& mapping : mappings()) {
    if (mapping.begin <= at && at < mapping.end) return mapping.hugePages;
  }
  return false;
}

bool kernelOffersHugePages() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(mode, text);
  return !text.empty() && text.find("[never]") == std::string::npos;
}

TEST(HugePageHeap, SmallObjectsAllocatedAfterwardsLandOnHugePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not grow glibc's heap";
#endif
  if (!kernelOffersHugePages()) GTEST_SKIP() << "transparent huge pages are off here";
  const std::size_t marked = memory::reserveHugePageHeap(std::size_t{16} << 20);
  EXPECT_GE(marked, std::size_t{12} << 20);
  // The next block comes from the marked range at once, not from small pages below it.
  const std::unique_ptr<char[]> first(new char[std::size_t{1} << 20]);
  EXPECT_TRUE(onHugePages(first.get()));
  // Enough small blocks to use up whatever was free below the reserve.
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 40000; ++i) blocks.emplace_back(new char[96]);
  EXPECT_TRUE(onHugePages(blocks.back().get()));
  EXPECT_FALSE(onHugePages(&marked)) << "the stack is not touched";
}

}  // namespace
