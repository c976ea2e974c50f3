// Reading folders' entries and the last reply through the WinInet-shaped calls.
#include "platform/inet/wininet_helpers.h"

#include <cstring>
#include <utility>

namespace inet {

namespace {

// FILETIME counts 100 ns steps since 1601-01-01.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

}  // namespace

std::string nameOf(const WIN32_FIND_DATA& entry) {
  if (!entry.fullName.empty()) return entry.fullName;
  return std::string(entry.cFileName, strnlen(entry.cFileName, MAX_PATH - 1));
}

std::uint64_t sizeOf(const WIN32_FIND_DATA& entry) {
  // The high word is widened before the shift: high 1 and low 0 give 4294967296 bytes, where a
  // 32-bit shift by 32 would be undefined.
  return (std::uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
}

bool isListedLink(const WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isListedFolder(const WIN32_FIND_DATA& entry) {
  return !isListedLink(entry) && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::int64_t> secondsOf(const FILETIME& time) {
  const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  if (ticks == 0) return std::nullopt;
  // The division drops fractions of a second while the count is still unsigned; the subtraction is
  // signed, so dates before 1970 come out negative.
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

FILETIME fileTimeOf(std::int64_t secondsSince1970) {
  // Past this guard the sum below is at least 1, so its cast to unsigned cannot wrap.
  if (secondsSince1970 <= -kSecondsFrom1601To1970) return {};
  const auto ticks =
      static_cast<std::uint64_t>(secondsSince1970 + kSecondsFrom1601To1970) * kTicksPerSecond;
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The first call learns the length, the second copies the text.
LastReply lastReply(WinInet& library) {
  LastReply reply;
  DWORD length = 0;
  library.InternetGetLastResponseInfoA(&reply.code, nullptr, &length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  DWORD room = length + 1;
  // When this second call fails, the text stays empty.
  if (library.InternetGetLastResponseInfoA(&reply.code, text.data(), &room)) {
    text.resize(room);
    reply.text = std::move(text);
  }
  return reply;
}

FolderEntries::FolderEntries(WinInet& library, HINTERNET connection, DWORD flags)
    : library_(library) {
  handle_ = library_.FtpFindFirstFileA(connection, "*.*", &entry_, flags, 0);
  if (handle_ == 0) end_ = library_.GetLastError();
}

// The moved-from listing is left with handle 0, so its destructor closes nothing and the find
// handle has one owner.
FolderEntries::FolderEntries(FolderEntries&& other) noexcept
    : library_(other.library_),
      handle_(std::exchange(other.handle_, 0)),
      entry_(std::move(other.entry_)),
      end_(other.end_) {}

bool FolderEntries::next() {
  // Once an end is recorded the library isn't asked again, so end() keeps the first reason.
  if (handle_ == 0 || end_ != ERROR_SUCCESS) return false;
  // Cleared first, so nothing of the previous entry shows through in the next one.
  entry_ = WIN32_FIND_DATA{};
  if (library_.InternetFindNextFileA(handle_, &entry_)) return true;
  end_ = library_.GetLastError();
  return false;
}

void FolderEntries::forEach(const Take& take) {
  if (handle_ == 0 || end_ != ERROR_SUCCESS) return;
  // The entry at hand is taken before any move, since opening already read the first one. When
  // `take` stops the loop, that entry stays at hand and a later call starts with it again.
  do {
    if (!take(entry_)) return;
  } while (next());
}

std::optional<WIN32_FIND_DATA> FolderEntries::find(std::string_view name, const Take& also) {
  std::optional<WIN32_FIND_DATA> found;
  forEach([&](const WIN32_FIND_DATA& entry) {
    // Copied out because entry_ is overwritten by the next move. A match stays at hand, so
    // repeating the search without next() finds it again.
    if (nameOf(entry) == name && (!also || also(entry))) found = entry;
    return !found;
  });
  return found;
}

void FolderEntries::close() {
  // The handle is zeroed as it is passed on, so a second close(), or the destructor after one,
  // does nothing.
  if (handle_ != 0) library_.InternetCloseHandle(std::exchange(handle_, 0));
}

}  // namespace inet
