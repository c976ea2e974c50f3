// Whole reads and writes: every byte in its place, and each way they stop short named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/files/whole_io.h"

namespace {

TEST(WholeIo, AFileTakesAndGivesBackEveryByteAtItsOffset) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath(QStringLiteral("f")).toStdString();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string bytes(100'000, 'x');
  EXPECT_EQ(files::writeWholeAt(fd, bytes.data(), bytes.size(), 5), 0);
  std::string back(bytes.size() + 5, '\0');
  EXPECT_EQ(files::readWholeAt(fd, back.data(), back.size(), 0), 0);
  EXPECT_EQ(back, std::string(5, '\0') + bytes);
  // The file ends before the bytes asked for.
  EXPECT_EQ(files::readWholeAt(fd, back.data(), back.size(), 1), EIO);
  ::close(fd);
}

TEST(WholeIo, AFullDiskIsNamed) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(files::writeWholeAt(fd, "abc", 3, 0), ENOSPC);
  ::close(fd);
}

// A file can't be made to take part of a write or to be interrupted: the steps are scripted.
TEST(WholeIo, PartialAndInterruptedStepsGoOnWhereTheyStopped) {
  struct Row {
    std::vector<ssize_t> steps;  // -1: interrupted, -2: EBADF
    int nothingMoved;
    int result;
    std::vector<std::size_t> startedAt;
  };
  const Row rows[] = {
      {{4, 6}, EIO, 0, {0, 4}},         {{-1, 3, -1, 7}, EIO, 0, {0, 0, 3, 3}},
      {{2, 0}, ENOSPC, ENOSPC, {0, 2}}, {{10}, EIO, 0, {0}},
      {{5, -2}, EIO, EBADF, {0, 5}},
  };
  for (const Row& row : rows) {
    std::size_t next = 0;
    std::vector<std::size_t> startedAt;
    const int result = files::moveWhole(10, row.nothingMoved, [&](std::size_t done) {
      startedAt.push_back(done);
      const ssize_t moved = row.steps[next++];
      if (moved < 0) errno = moved == -1 ? EINTR : EBADF;
      return moved < 0 ? ssize_t{-1} : moved;
    });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(startedAt, row.startedAt);
  }
}

}  // namespace
