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
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/files/whole_io.h"
#include "platform/inet/checksum.h"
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

Outcome DownloadTarget::fail(int errnoValue) {
  failure_ = Outcome::failure(errorForLocalFile(errnoValue, LocalAccess::CreateTarget));
  return *failure_;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".vantreo-download-";

// A record goes with its partial file, and alone when that is gone.
void removeWithRecord(int folderFd, const std::string& name) {
  ::unlinkat(folderFd, name.c_str(), 0);
  ::unlinkat(folderFd, recordPathFor(name).c_str(), 0);
}

// A download holds a lock on its temporary file while it runs. One that nobody holds was left
// by a program that was killed mid-download, and goes when the next download comes; so does a
// partial download older than kPartialLifetimeSeconds, with its record.
void removeAbandonedIn(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  const std::time_t now = std::time(nullptr);
  struct stat info {};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const bool temporary = name.starts_with(kTemporaryPrefix);
    if (!temporary && !isPartialName(name)) continue;
    if (const std::string partial = partialPathOfRecord(name); !partial.empty()) {
      if (::fstatat(folderFd, partial.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        ::unlinkat(folderFd, name.c_str(), 0);
      continue;
    }
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const bool unused =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (unused && temporary) ::unlinkat(folderFd, name.c_str(), 0);
    if (unused && !temporary && now - info.st_mtime > kPartialLifetimeSeconds)
      removeWithRecord(folderFd, name);
    ::close(fd);
  }
  ::closedir(listing);
}

// Between its creation and its lock a new temporary file looks abandoned: another thread's
// download into the same folder (a batch) must not take it away meanwhile. So the scan and
// `then` (which creates and locks the new file) run under one process-wide lock.
void removeAbandonedDownloads(const std::string& folder, const std::function<void()>& then) {
  static std::mutex creating;
  std::lock_guard lock(creating);
  removeAbandonedIn(folder);
  then();
}

}  // namespace

// The folder exists and the name fits it; an existing target may be replaced.
Outcome DownloadTarget::checkTarget(const std::string& path, ExistingTarget existing,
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
  targetMode_ = exists ? (info.st_mode & 07777) : newFileMode();
  return Outcome::success();
}

void DownloadTarget::startWriter() {
  if (durability_ == Durability::WriteThrough)
    direct_ = DirectWriter::start(fd_, ::pwrite, written_);
}

Outcome DownloadTarget::open(const std::string& path, ExistingTarget existing,
                             Durability durability) {
  if (Outcome checked = checkTarget(path, existing, durability); !checked.ok()) return checked;
  std::string pattern = folder_ + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  removeAbandonedDownloads(folder_, [&] {
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);  // ours: not abandoned while it lives
  });
  if (fd_ < 0) return fail(errno);
  temporary_ = name.data();
  ::fchmod(fd_, targetMode_);
  startWriter();
  return Outcome::success();
}

// A partial file goes on from a whole number of direct-write blocks: the few bytes past the
// last one come again.
Outcome DownloadTarget::openPartial(const std::string& path, ExistingTarget existing,
                                    Durability durability, const PartialSource& source,
                                    PartialStart start) {
  if (Outcome checked = checkTarget(path, existing, durability); !checked.ok()) return checked;
  removeAbandonedDownloads(folder_, [] {});
  const std::string partial = partialPathFor(path);
  std::uint64_t kept = 0;
  if (start == PartialStart::Resume) kept = usablePartial(path, source).value_or(0);
  fd_ = ::open(partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, targetMode_);
  if (fd_ < 0) return fail(errno);
  // Another download of the same target holds it: this one goes its own way.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
    return open(path, existing, durability);
  }
  temporary_ = partial;
  partial_ = true;
  const bool recorded = kept > 0;
  if (!recorded && start == PartialStart::FromTarget) kept = copyTargetStart(source.listed.size);
  if (durability == Durability::WriteThrough) kept -= kept % kDirectAlignment;
  if (!recorded && !writePartialRecord(partial, source)) return fail(errno);
  if (::ftruncate(fd_, static_cast<off_t>(kept)) != 0) return fail(errno);
  ::fchmod(fd_, targetMode_);
  written_ = flushed_ = kept;
  startWriter();
  return Outcome::success();
}

// The target's bytes into the open partial file, where the target is a regular file shorter
// than `wholeSize`; 0 (and an empty partial) otherwise or on any failure.
std::uint64_t DownloadTarget::copyTargetStart(std::uint64_t wholeSize) {
  const int from = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return 0;
  struct stat info {};
  std::uint64_t copied = 0;
  if (::fstat(from, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::uint64_t>(info.st_size) < wholeSize) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    while (copied < size) {
      const ssize_t step = ::copy_file_range(from, nullptr, fd_, nullptr, size - copied, 0);
      if (step <= 0) break;
      copied += static_cast<std::uint64_t>(step);
    }
    if (copied != size) copied = 0;
  }
  ::close(from);
  return copied;
}

bool DownloadTarget::restart() {
  direct_.reset();
  written_ = flushed_ = 0;
  if (::ftruncate(fd_, 0) != 0) {
    (void)fail(errno);
    return false;
  }
  startWriter();
  return true;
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
  if (partial_) ::unlink(recordPathFor(temporary_).c_str());
  temporary_.clear();
  ::close(fd_);
  fd_ = -1;
  return syncFolder(folder_);
}

std::optional<std::string> DownloadTarget::checksum(std::string_view algorithm) {
  if (direct_) {
    const int error = direct_->finish();
    direct_.reset();
    if (error != 0) {
      (void)fail(error);
      return std::nullopt;
    }
  }
  return fileChecksum(fd_, algorithm);
}

// What arrived stays for the next download of the same file, on the disk.
void DownloadTarget::keepPartial() {
  if (direct_) (void)direct_->finish();
  direct_.reset();
  ::fdatasync(fd_);
  ::close(fd_);
  fd_ = -1;
  temporary_.clear();
}

DownloadTarget::~DownloadTarget() {
  if (partial_ && fd_ >= 0 && written_ > 0 && !failure_) keepPartial();
  discard();
}

void DownloadTarget::discard() {
  direct_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (!temporary_.empty() && partial_) ::unlink(recordPathFor(temporary_).c_str());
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
  identity_ = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
              std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
              std::to_string(info.st_mtim.tv_nsec);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return Outcome::success();
}

bool UploadSource::rewind() {
  remover_ = CrBeforeLfRemover{};
  converted_.clear();
  convertedOffset_ = 0;
  endReached_ = false;
  failure_.reset();
  offset_ = 0;
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::optional<std::string> UploadSource::checksumOfStart(std::string_view algorithm,
                                                         std::uint64_t length) const {
  return fileChecksum(fd_, algorithm, length);
}

bool UploadSource::skipTo(std::uint64_t offset) {
  if (type_ != TransferType::Binary || offset > size_ || !rewind()) return false;
  offset_ = offset;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::optional<std::uint64_t> UploadSource::wireSize() const {
  if (type_ == TransferType::Ascii) return std::nullopt;
  return size_ - offset_;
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
