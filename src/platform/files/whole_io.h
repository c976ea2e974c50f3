// Reading and writing a whole buffer at a file offset, through calls that may move only part of
// it or be interrupted by a signal.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace files {

// Repeats `step(done)`, which moves bytes from `done` on and returns how many (or -1 with
// errno), until `length` bytes are through: 0, or the errno of the step that failed, or
// `nothingMoved` for a step that moved no byte (the end of a file, a full disk).
template <typename Step>
int moveWhole(std::size_t length, int nothingMoved, Step step) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return moved < 0 ? errno : nothingMoved;
    done += static_cast<std::size_t>(moved);
  }
  return 0;
}

// 0, or why not all `length` bytes were read: EIO when the file ended before them.
inline int readWholeAt(int fd, char* data, std::size_t length, std::uint64_t offset) {
  return moveWhole(length, EIO, [&](std::size_t done) {
    return ::pread(fd, data + done, length - done, static_cast<off_t>(offset + done));
  });
}

// 0, or why not all `length` bytes were written: ENOSPC for a write that took none.
inline int writeWholeAt(int fd, const char* data, std::size_t length, std::uint64_t offset) {
  return moveWhole(length, ENOSPC, [&](std::size_t done) {
    return ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
  });
}

}  // namespace files
