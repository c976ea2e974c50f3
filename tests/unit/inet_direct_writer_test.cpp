// Downloads written straight to the disk: every byte lands in its place, whatever the sizes,
// and the full pieces go past the page cache; where a direct write or the file system refuses,
// the download goes through the cache. Real files in a folder under the system's temporary
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/inet/direct_writer.h"
#include "platform/inet/local_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPiece = 2u << 20;  // the writer's piece
constexpr std::size_t kPage = 4096;

// Bytes that differ from one position to the next, so a piece out of place shows.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DirectWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantreo-direct-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = folder_ / "download";
    // Judged apart from the code under test: can this file system write direct at all?
    const int probe = ::open((folder_ / "probe").c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
    if (probe < 0) GTEST_SKIP() << "the temporary folder's file system refuses O_DIRECT";
    ::close(probe);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string fileBytes() const { return readBytes(path_); }
  // Pages of the file's first `bytes` that sit in the page cache.
  std::size_t cachedPages(std::size_t bytes) const {
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) return SIZE_MAX;
    std::vector<unsigned char> resident(bytes / kPage);
    const int status = ::mincore(map, bytes, resident.data());
    ::munmap(map, bytes);
    if (status != 0) return SIZE_MAX;
    return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                  [](unsigned char page) { return page & 1; }));
  }

  fs::path folder_;
  fs::path path_;
  int fd_ = -1;
};

struct SizeCase {
  const char* label;
  std::size_t size;
  std::size_t chunk;  // what each write hands over, as the network's pieces arrive
};

TEST_F(DirectWriterTest, EveryByteLandsInItsPlaceWhateverTheSizes) {
  const SizeCase cases[] = {
      {"nothing", 0, 1000},
      {"less than a piece", 12345, 1000},
      {"exactly a piece", kPiece, 3 * kPage + 5},
      {"a piece and one byte", kPiece + 1, kPiece + 7},
      {"pieces and a tail", 3 * kPiece + kPage + 1, 65537},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    const std::string bytes = patternBytes(c.size);
    auto writer = inet::DirectWriter::start(fd_);
    ASSERT_TRUE(writer);
    for (std::size_t at = 0; at < bytes.size(); at += c.chunk) {
      ASSERT_EQ(writer->write(bytes.data() + at, std::min(c.chunk, bytes.size() - at)), 0);
    }
    ASSERT_EQ(writer->finish(), 0);
    EXPECT_TRUE(fileBytes() == bytes) << "the file differs from what was written";
  }
}

TEST_F(DirectWriterTest, FullPiecesGoPastThePageCache) {
  const std::string bytes = patternBytes(2 * kPiece + 100);
  auto writer = inet::DirectWriter::start(fd_);
  ASSERT_TRUE(writer);
  ASSERT_EQ(writer->write(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(cachedPages(2 * kPiece), 0u);
  ASSERT_EQ(writer->finish(), 0);
  EXPECT_TRUE(fileBytes() == bytes);
}

TEST_F(DirectWriterTest, AFailedWriteReportsItsError) {
  // A descriptor open for reading only: the file system's own refusal, as a full disk would.
  const int readOnly = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  auto writer = inet::DirectWriter::start(readOnly);
  ASSERT_TRUE(writer);
  const std::string bytes = patternBytes(kPiece);
  EXPECT_EQ(writer->write(bytes.data(), bytes.size()), EBADF);
  ::close(readOnly);
}

// What the direct write does at each call in turn; past the script, it writes.
enum class Step { Write, WriteHalf, Refuse };

inet::DirectWrite scripted(std::vector<Step> steps, int* calls) {
  return [steps = std::move(steps), calls](int fd, const void* data, std::size_t length,
                                           off_t offset) -> ssize_t {
    const auto call = static_cast<std::size_t>((*calls)++);
    switch (call < steps.size() ? steps[call] : Step::Write) {
      case Step::Write:
        return ::pwrite(fd, data, length, offset);
      case Step::WriteHalf:
        return ::pwrite(fd, data, length / 2, offset);
      case Step::Refuse:
        break;
    }
    errno = EINVAL;  // what a file system says that takes the flag but not the write
    return -1;
  };
}

struct RefusalCase {
  const char* label;
  std::vector<Step> steps;
};

// After the first refusal nothing more is written direct, and the file still ends up whole.
TEST_F(DirectWriterTest, ARefusedDirectWriteSendsTheRestThroughTheCache) {
  const RefusalCase cases[] = {
      {"refused at the first piece", {Step::Refuse}},
      {"refused after a piece went direct", {Step::Write, Step::Refuse}},
      {"a piece taken only in part", {Step::Write, Step::WriteHalf}},
  };
  const std::string bytes = patternBytes(3 * kPiece + kPage + 7);
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    int calls = 0;
    auto writer = inet::DirectWriter::start(fd_, scripted(c.steps, &calls));
    ASSERT_TRUE(writer);
    for (std::size_t at = 0; at < bytes.size(); at += 100000) {
      ASSERT_EQ(writer->write(bytes.data() + at, std::min<std::size_t>(100000, bytes.size() - at)),
                0);
    }
    EXPECT_EQ(calls, static_cast<int>(c.steps.size())) << "direct writes after the refusal";
    EXPECT_EQ(::fcntl(fd_, F_GETFL) & O_DIRECT, 0) << "O_DIRECT is still on";
    ASSERT_EQ(writer->finish(), 0);
    EXPECT_TRUE(fileBytes() == bytes) << "the file differs from what was written";
  }
}

// ramfs refuses O_DIRECT. It is mounted in a mount namespace of a child process of its own,
// which needs root; the child's exit status: 0 passed, 77 could not mount, others failed.
constexpr int kCannotMount = 77;

int downloadOntoRamfs(const fs::path& folder, const std::string& bytes) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("none", folder.c_str(), "ramfs", 0, nullptr) != 0) {
    return kCannotMount;
  }
  const fs::path target = folder / "download.bin";
  inet::DownloadTarget download;
  if (!download.open(target.string(), inet::ExistingTarget::Replace, inet::Durability::WriteThrough)
           .ok())
    return 1;
  for (std::size_t at = 0; at < bytes.size(); at += 100000) {
    if (!download.write(bytes.data() + at, std::min<std::size_t>(100000, bytes.size() - at)))
      return 2;
  }
  if (!download.commit().ok()) return 3;
  if (readBytes(target) != bytes) return 4;
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1 ? 0 : 5;
}

TEST_F(DirectWriterTest, AFileSystemWithoutDirectWritesTakesTheDownloadThroughTheCache) {
  const std::string bytes = patternBytes(kPiece + kPiece / 2 + 5);
  const fs::path mountPoint = folder_ / "ramfs";
  fs::create_directory(mountPoint);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(downloadOntoRamfs(mountPoint, bytes));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "cannot mount ramfs here (not root)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 open, 2 write, 3 commit, 4 bytes, 5 files left";
}

}  // namespace
