// Download targets (temporary file, write-through, rename) and upload sources.
#include "platform/inet/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/files/whole_io.h"
#include "platform/inet/error_table.h"

namespace inet {

namespace {

// Start writing back to disk every so often while a cached write-through download runs.
constexpr std::uint64_t kWriteBackStep = 8u << 20;

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a newly created file gets: 0666 less the umask, read without changing it.
mode_t newFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
}

Outcome syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::failure(errorForLocalFile(errno, LocalAccess::CreateTarget));
  ::fsync(fd);  // some file systems refuse fsync on folders; the rename itself is done
  ::close(fd);
  return Outcome::success();
}

}  // namespace

DownloadTarget::~DownloadTarget() {
  discard();
}

Outcome DownloadTarget::fail(int errnoValue) {
  failure_ = Outcome::failure(errorForLocalFile(errnoValue, LocalAccess::CreateTarget));
  return *failure_;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".vantreo-download-";

// A download holds a lock on its temporary file while it runs. One that nobody holds was left
// by a program that was killed mid-download, and goes when the next download comes.
void removeAbandonedDownloads(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) continue;
    const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(folderFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace

Outcome DownloadTarget::open(const std::string& path, ExistingTarget existing,
                             Durability durability) {
  target_ = path;
  folder_ = folderOf(path);
  existing_ = existing;
  durability_ = durability;
  struct stat info {};
  if (::stat(folder_.c_str(), &info) != 0) return fail(errno);
  if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR);
  // Known now, not only at the rename after the whole transfer.
  const long longestName = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
  const std::size_t nameLength = path.size() - path.rfind('/') - 1;  // npos + 1 == 0
  if ((longestName > 0 && nameLength > static_cast<std::size_t>(longestName)) ||
      path.size() >= PATH_MAX) {
    failure_ = Outcome::failure(ERROR_FILENAME_EXCED_RANGE);
    return *failure_;
  }
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return fail(EISDIR);
  if (exists && existing == ExistingTarget::Keep) return fail(EEXIST);
  removeAbandonedDownloads(folder_);
  std::string pattern = folder_ + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return fail(errno);
  temporary_ = name.data();
  ::flock(fd_, LOCK_EX);  // ours: not abandoned while it lives
  ::fchmod(fd_, exists ? (info.st_mode & 07777) : newFileMode());
  if (durability == Durability::WriteThrough) direct_ = DirectWriter::start(fd_);
  return Outcome::success();
}

void DownloadTarget::startWriteBack() {
  if (durability_ != Durability::WriteThrough || written_ - flushed_ < kWriteBackStep) return;
  ::sync_file_range(fd_, static_cast<off64_t>(flushed_), static_cast<off64_t>(written_ - flushed_),
                    SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
}

bool DownloadTarget::write(const char* data, std::size_t length) {
  const int error =
      direct_ ? direct_->write(data, length) : files::writeWholeAt(fd_, data, length, written_);
  if (error != 0) {
    (void)fail(error);
    return false;
  }
  written_ += length;
  if (!direct_) startWriteBack();
  return true;
}

Outcome DownloadTarget::commit() {
  if (direct_) {
    const int error = direct_->finish();
    direct_.reset();
    if (error != 0) return fail(error);
  }
  if (modified_) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified_), 0}};
    ::futimens(fd_, times);  // a file system without times still gets the file
  }
  if (::fdatasync(fd_) != 0) return fail(errno);
  // Closed only after the rename: until then the lock says the file is in use.
  const unsigned flags = existing_ == ExistingTarget::Keep ? RENAME_NOREPLACE : 0;
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), flags) != 0) {
    return fail(errno);
  }
  temporary_.clear();
  ::close(fd_);
  fd_ = -1;
  return syncFolder(folder_);
}

void DownloadTarget::discard() {
  direct_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

UploadSource::~UploadSource() {
  if (fd_ >= 0) ::close(fd_);
}

// Only a regular file has an end: a device (/dev/zero), a FIFO or a socket, or a link to
// one, would upload without end or wait for a writer. Non-blocking, so a FIFO's open returns.
Outcome UploadSource::open(const std::string& path, TransferType type) {
  type_ = type;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return Outcome::failure(ERROR_ACCESS_DENIED);
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    const int error = errno;
    // As on Windows: a missing folder is "path not found", a missing file "file not found".
    if (error == ENOENT && ::stat(folderOf(path).c_str(), &info) != 0) {
      return Outcome::failure(ERROR_PATH_NOT_FOUND);
    }
    return Outcome::failure(errorForLocalFile(error, LocalAccess::ReadSource));
  }
  if (!S_ISREG(info.st_mode)) return Outcome::failure(ERROR_ACCESS_DENIED);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<std::uint64_t>(info.st_size);
  modified_ = info.st_mtime;
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return Outcome::success();
}

bool UploadSource::rewind() {
  remover_ = CrBeforeLfRemover{};
  converted_.clear();
  convertedOffset_ = 0;
  endReached_ = false;
  failure_.reset();
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::optional<std::uint64_t> UploadSource::wireSize() const {
  if (type_ == TransferType::Ascii) return std::nullopt;
  return size_;
}

std::optional<std::size_t> UploadSource::readRaw(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t done = ::read(fd_, buffer, capacity);
    if (done >= 0) return static_cast<std::size_t>(done);
    if (errno == EINTR) continue;
    failure_ = Outcome::failure(errorForLocalFile(errno, LocalAccess::ReadSource));
    return std::nullopt;
  }
}

std::optional<std::size_t> UploadSource::read(char* buffer, std::size_t capacity) {
  if (type_ == TransferType::Binary) return readRaw(buffer, capacity);
  while (convertedOffset_ == converted_.size() && !endReached_) {
    raw_.resize(capacity);
    const auto got = readRaw(raw_.data(), raw_.size());
    if (!got) return std::nullopt;
    converted_.clear();
    convertedOffset_ = 0;
    if (*got == 0) {
      endReached_ = true;
      remover_.finish(converted_);
    } else {
      remover_.convert(std::string_view(raw_.data(), *got), converted_);
    }
  }
  const std::size_t count = std::min(capacity, converted_.size() - convertedOffset_);
  std::copy_n(converted_.data() + convertedOffset_, count, buffer);
  convertedOffset_ += count;
  return count;
}

}  // namespace inet
