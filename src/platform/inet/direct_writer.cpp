// Writing a download past the page cache, and through it once the file system refuses.
#include "platform/inet/direct_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/whole_io.h"

namespace inet {

namespace {

constexpr std::size_t kAlignment = kDirectAlignment;
constexpr std::size_t kPiece = 2u << 20;

bool setDirect(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, on ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) == 0;
}

}  // namespace

void DirectWriter::FreeBuffer::operator()(char* buffer) const {
  std::free(buffer);
}

std::unique_ptr<DirectWriter> DirectWriter::start(int fd, DirectWrite directWrite,
                                                  std::uint64_t offset) {
  Buffer piece(static_cast<char*>(std::aligned_alloc(kAlignment, kPiece)));
  if (!piece || !setDirect(fd, true)) return nullptr;
  return std::unique_ptr<DirectWriter>(
      new DirectWriter(fd, std::move(piece), std::move(directWrite), offset));
}

int DirectWriter::write(const char* data, std::size_t length) {
  while (length > 0) {
    if (!direct_) return writeCached(data, length);
    const std::size_t taken = std::min(length, kPiece - fill_);
    std::memcpy(piece_.get() + fill_, data, taken);
    fill_ += taken;
    data += taken;
    length -= taken;
    if (fill_ == kPiece) {
      if (const int error = writePiece()) return error;
    }
  }
  return 0;
}

// A direct write that is refused (EINVAL: the file system wants another alignment) or that
// writes less than the piece turns direct writing off, and the rest goes through the cache,
// where a real fault such as a full disk shows with its own errno.
int DirectWriter::writePiece() {
  fill_ = 0;
  ssize_t done;
  do {
    done = directWrite_(fd_, piece_.get(), kPiece, static_cast<off_t>(offset_));
  } while (done < 0 && errno == EINTR);
  if (done == static_cast<ssize_t>(kPiece)) {
    offset_ += kPiece;
    return 0;
  }
  if (done < 0 && errno != EINVAL) return errno;
  const std::size_t taken = done > 0 ? static_cast<std::size_t>(done) : 0;
  offset_ += taken;
  direct_ = false;
  if (!setDirect(fd_, false)) return errno;
  return writeCached(piece_.get() + taken, kPiece - taken);
}

int DirectWriter::writeCached(const char* data, std::size_t length) {
  const int error = files::writeWholeAt(fd_, data, length, offset_);
  offset_ += length;
  return error;
}

int DirectWriter::finish() {
  if (direct_) {
    direct_ = false;
    if (!setDirect(fd_, false)) return errno;
  }
  const std::size_t rest = fill_;
  fill_ = 0;
  return writeCached(piece_.get(), rest);
}

}  // namespace inet
