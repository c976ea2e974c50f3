// What every caller of the WinInet-shaped calls reads the same way: a folder's entries, one
// entry's name, size and date, and the server's last reply.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/wininet.h"

namespace inet {

// The name as the server listed it; cFileName (never read past MAX_PATH - 1 bytes) only for a
// record that carries no fullName.
std::string nameOf(const WIN32_FIND_DATA& entry);
std::uint64_t sizeOf(const WIN32_FIND_DATA& entry);
// Listed with FILE_ATTRIBUTE_REPARSE_POINT: it may lead to a folder or a file.
bool isListedLink(const WIN32_FIND_DATA& entry);
// A folder itself, not a link to one.
bool isListedFolder(const WIN32_FIND_DATA& entry);

// Seconds since 1970, UTC; none for the FILETIME 0, which a listing without a date leaves.
std::optional<std::int64_t> secondsOf(const FILETIME& time);
// The FILETIME of seconds since 1970; 0 for a time not after 1601, which FILETIME can't hold.
FILETIME fileTimeOf(std::int64_t secondsSince1970);

// The calling thread's last reply, all its lines; an empty text when there is none.
struct LastReply {
  DWORD code = 0;
  std::string text;
};
LastReply lastReply(WinInet& library);

// The listing of a connection's current folder ("*.*"), entry by entry. Its find handle is
// closed when this ends (or at close()), however the reading ends. The library's error is read
// on the thread, and right after the call, that ended the listing, so the entries may be read
// on another thread than the one that opened it.
class FolderEntries {
 public:
  using Take = std::function<bool(const WIN32_FIND_DATA&)>;

  // Opens the listing; `flags` as FtpFindFirstFileA takes them.
  FolderEntries(WinInet& library, HINTERNET connection, DWORD flags = 0);
  ~FolderEntries() { close(); }
  FolderEntries(FolderEntries&& other) noexcept;
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;
  FolderEntries& operator=(FolderEntries&&) = delete;

  // False when FtpFindFirstFileA failed, or found the folder empty: end() tells which.
  bool opened() const { return handle_ != 0; }
  // The entry at hand: the first one once opened, then the one next() moved to.
  const WIN32_FIND_DATA& entry() const { return entry_; }
  // Moves to the next entry; false when the listing has ended, and end() says how.
  bool next();
  // `take` with the entry at hand and each one after it, until `take` returns false.
  void forEach(const Take& take);
  // The first entry from the one at hand on that is named `name`, byte for byte, and that
  // `also` accepts where given; none when the listing ends first.
  std::optional<WIN32_FIND_DATA> find(std::string_view name, const Take& also = {});
  // ERROR_NO_MORE_FILES once read to its end (an empty folder's listing too); else the error
  // it ended with, or ERROR_SUCCESS while it goes on.
  DWORD end() const { return end_; }
  bool complete() const { return end_ == ERROR_NO_MORE_FILES; }
  void close();

 private:
  WinInet& library_;
  HINTERNET handle_ = 0;
  WIN32_FIND_DATA entry_;
  DWORD end_ = ERROR_SUCCESS;
};

}  // namespace inet
