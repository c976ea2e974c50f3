// Writing a download straight to the disk (O_DIRECT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace inet {

// Writes all of `data` at `offset`: 0, or the errno of the write that failed (ENOSPC for one
// that took nothing).
int writeAllAt(int fd, const char* data, std::size_t length, std::uint64_t offset);

// Collects the bytes in one aligned piece and writes each full piece straight to the disk,
// past the page cache. The durable copy of a large download took 1.6 to 2.1 s through the
// page cache on our machines (each page allocated, filled, then written back) and 1.0 to 1.3 s
// direct. Writing the pieces on a thread of their own, while the next one fills, was no faster
// on two cores. Writes at its own offsets from 0 on; nothing else may write to the file
// meanwhile.
class DirectWriter {
 public:
  // Null when the file system refuses O_DIRECT or memory is short: write through the cache.
  static std::unique_ptr<DirectWriter> start(int fd);

  // Each returns 0 or an errno. finish writes what is left and turns O_DIRECT off again; the
  // caller still syncs.
  int write(const char* data, std::size_t length);
  int finish();

 private:
  struct FreeBuffer {
    void operator()(char* buffer) const;
  };
  using Buffer = std::unique_ptr<char, FreeBuffer>;

  DirectWriter(int fd, Buffer piece) : fd_(fd), piece_(std::move(piece)) {}
  int writePiece();
  int writeCached(const char* data, std::size_t length);

  const int fd_;
  Buffer piece_;
  std::size_t fill_ = 0;
  std::uint64_t offset_ = 0;  // where the next byte goes
  bool direct_ = true;        // false once a direct write was refused: the rest goes cached
};

}  // namespace inet
