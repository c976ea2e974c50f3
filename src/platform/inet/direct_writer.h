// Writing a download straight to the disk (O_DIRECT).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace inet {

// How a piece is written past the cache: pwrite's shape and errno. Tests pass one that
// refuses, as a file system does that accepts O_DIRECT when the file is opened and only
// refuses the write.
using DirectWrite =
    std::function<ssize_t(int fd, const void* data, std::size_t length, off_t offset)>;

// Aligned for any logical block size up to 4 KiB, in memory and in the file.
constexpr std::size_t kDirectAlignment = 4096;

// Collects the bytes in one aligned piece and writes each full piece straight to the disk,
// past the page cache: a durable copy then writes each byte once, where the cache would take
// a page for it, fill it, and write it back. Writes at its own offsets from where it starts;
// nothing else may write to the file meanwhile.
class DirectWriter {
 public:
  // Null when the file system refuses O_DIRECT or memory is short: write through the cache.
  // Writing begins at `offset`, a multiple of kDirectAlignment.
  static std::unique_ptr<DirectWriter> start(int fd, DirectWrite directWrite = ::pwrite,
                                             std::uint64_t offset = 0);

  // Each returns 0 or an errno. finish writes what is left and turns O_DIRECT off again; the
  // caller still syncs.
  int write(const char* data, std::size_t length);
  int finish();

 private:
  struct FreeBuffer {
    void operator()(char* buffer) const;
  };
  using Buffer = std::unique_ptr<char, FreeBuffer>;

  DirectWriter(int fd, Buffer piece, DirectWrite directWrite, std::uint64_t offset)
      : fd_(fd), piece_(std::move(piece)), directWrite_(std::move(directWrite)), offset_(offset) {}
  int writePiece();
  int writeCached(const char* data, std::size_t length);

  const int fd_;
  Buffer piece_;
  const DirectWrite directWrite_;
  std::size_t fill_ = 0;
  std::uint64_t offset_ = 0;  // where the next byte goes
  bool direct_ = true;        // false once a direct write was refused: the rest goes cached
};

}  // namespace inet
