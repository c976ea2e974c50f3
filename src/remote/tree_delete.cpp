// Deleting a server item with everything below it: the walk that finds what it takes, then the
// deletes, files first and folders deepest first.
#include "remote/tree_delete.h"

#include <QLocale>
#include <algorithm>
#include <optional>
#include <thread>

#include "platform/inet/limits.h"
#include "platform/inet/server_path.h"
#include "platform/inet/wininet_helpers.h"

namespace remote {

namespace {

using namespace inet;

// "3,000,000": the reasons are English throughout.
std::string groupedNumber(std::size_t number) {
  return QLocale(QLocale::English).toString(static_cast<qulonglong>(number)).toStdString();
}

// What a reason keeps of the server's reply.
constexpr std::size_t kMostReplyBytes = 512;

// Why a call failed: the server's reply where it gave one, else the error's number.
std::string reasonOf(WinInet& library) {
  const DWORD error = library.GetLastError();
  if (error == ERROR_INVALID_PARAMETER) return "its name holds a line end or NUL";
  const std::string reply = lastReply(library).text.substr(0, kMostReplyBytes);
  return reply.empty() ? "error " + std::to_string(error) : reply;
}

// A path without a folder in it lies in the connection's current folder.
std::string folderOf(const std::string& path) {
  const std::string parent = parentOf(path);
  return parent.empty() ? "." : parent;
}

// Follows the calls of its scope with the monitor: a cancel ends a long listing at once.
class Followed {
 public:
  Followed(WinInet& library, CallMonitor& monitor) : library_(library) {
    library_.SetCallMonitor(&monitor);
  }
  ~Followed() { library_.SetCallMonitor(nullptr); }
  Followed(const Followed&) = delete;
  Followed& operator=(const Followed&) = delete;

 private:
  WinInet& library_;
};

}  // namespace

bool mayActOn(const std::string& name, const std::string& folderName) {
  return !name.empty() && name != "." && name != ".." && name != folderName &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

TreeDelete::TreeDelete(std::string path, DeleteItem item) : path_(std::move(path)), item_(item) {}

std::string TreeDelete::serverPath(const std::string& path) const {
  if (path.empty()) return path_;
  return joinPath(path_.empty() ? "/" : path_, path);
}

bool TreeDelete::plan(WinInet& library, HINTERNET connection, CallMonitor& monitor) {
  const Followed followed(library, monitor);
  if (item_ == DeleteItem::Folder && !stillAFolder(library, connection)) {
    cancelled_ = monitor.cancelled;
    return false;
  }
  if (item_ != DeleteItem::Folder) {
    files_.push_back({std::string(), 0});
    counts_.files = 1;
    return true;
  }
  folders_.push_back({std::string(), 0});
  // Breadth first: the folders end up parents first, so deleting from the back is deepest first.
  for (std::size_t next = 0; next < folders_.size(); ++next) {
    const Folder folder = folders_[next];  // a copy: the list grows meanwhile
    if (!listFolder(library, connection, folder) || monitor.cancelled) {
      cancelled_ = monitor.cancelled;
      return false;
    }
  }
  counts_.folders = static_cast<std::int64_t>(folders_.size());
  counts_.files = static_cast<std::int64_t>(files_.size());
  return true;
}

// The tree may show a link to a folder as a folder: its parent's listing, with links shown as
// links, tells. A link is deleted as a link, so nothing it leads to is ever listed.
bool TreeDelete::stillAFolder(WinInet& library, HINTERNET connection) {
  if (!library.FtpSetCurrentDirectoryA(connection, folderOf(path_))) {
    failures_.push_back({std::string(), reasonOf(library)});
    return false;
  }
  FolderEntries entries(library, connection, FTP_FIND_LINKS_AS_LINKS);
  if (!entries.opened()) {
    failures_.push_back({std::string(), reasonOf(library)});
    return false;
  }
  const std::optional<WIN32_FIND_DATA> found = entries.find(lastPart(path_));
  entries.close();
  if (!found) {
    failures_.push_back({std::string(), "it is no longer in its folder's listing"});
    return false;
  }
  if (!isListedFolder(*found)) item_ = DeleteItem::Link;
  return true;
}

// False when the walk must end: cancelled, or the server lists without end. A folder that
// can't be read stays, with what is in it, and the walk goes on.
bool TreeDelete::listFolder(WinInet& library, HINTERNET connection, const Folder& folder) {
  std::optional<FolderEntries> entries;
  if (library.FtpSetCurrentDirectoryA(connection, serverPath(folder.path)))
    entries.emplace(library, connection, FTP_FIND_LINKS_AS_LINKS);
  if (!entries || !entries->opened()) {
    const DWORD error = library.GetLastError();     // before the reply is asked for
    if (error == ERROR_NO_MORE_FILES) return true;  // empty
    fail(library, folder.path);
    kept_.insert(folder.path);  // what it holds is unknown
    return error != ERROR_INTERNET_OPERATION_CANCELLED;
  }
  entries->forEach([&](const WIN32_FIND_DATA& data) {
    take(data, folder);
    return true;
  });
  if (!entries->complete()) {
    fail(library, folder.path);  // the listing broke off: what it did not show stays
    kept_.insert(folder.path);
  }
  entries->close();
  if (files_.size() + folders_.size() <= limits::kMostListingEntries) return true;
  failures_.push_back({std::string(), "the server lists more than " +
                                          groupedNumber(limits::kMostListingEntries) +
                                          " entries below it"});
  return false;
}

void TreeDelete::take(const WIN32_FIND_DATA& data, const Folder& folder) {
  const std::string name = nameOf(data);
  if (!mayActOn(name, lastPart(serverPath(folder.path)))) return;
  const std::string path = joinPath(folder.path, name);
  if (!isListedFolder(data)) {
    const auto size = static_cast<std::int64_t>(sizeOf(data));
    files_.push_back({path, size});
    counts_.bytes += size;
  } else if (folder.depth + 1 < limits::kDeepestWalkLevel) {
    folders_.push_back({path, folder.depth + 1});
  } else {
    failures_.push_back(
        {path, "it lies more than " + std::to_string(limits::kDeepestWalkLevel) + " levels down"});
    keepAbove(path);
  }
}

void TreeDelete::run(WinInet& library, HINTERNET connection, CallMonitor& monitor,
                     const ConnectionOpener& opener, int extraConnections) {
  // Several deletes under one monitor count on from the whole total their caller set.
  const auto items = static_cast<std::int64_t>(files_.size() + folders_.size());
  if (monitor.itemsTotal < monitor.itemsDone + items)
    monitor.itemsTotal = monitor.itemsDone + items;
  deleteFiles(library, connection, monitor, opener, extraConnections);
  if (!monitor.cancelled && !stopped_) deleteFolders(library, connection, monitor);
  cancelled_ = monitor.cancelled;
}

// Each extra connection logs in on its own thread while the others already delete.
void TreeDelete::deleteFiles(WinInet& library, HINTERNET connection, CallMonitor& monitor,
                             const ConnectionOpener& opener, int extraConnections) {
  std::vector<std::thread> helpers;
  for (int i = 0; opener && i < extraConnections; ++i) {
    helpers.emplace_back([&] {
      HINTERNET extra = 0;
      {
        const Followed followed(library, monitor);  // a cancel ends the log-in
        extra = opener(library);
      }
      if (extra == 0) return;
      deleteFilesOn(library, extra, monitor);
      library.InternetCloseHandle(extra);
    });
  }
  deleteFilesOn(library, connection, monitor);
  for (std::thread& helper : helpers) helper.join();
}

// A call in flight is never cut short: the server may have done it before saying so.
void TreeDelete::deleteFilesOn(WinInet& library, HINTERNET connection, CallMonitor& monitor) {
  for (std::size_t i = nextFile_++; i < files_.size(); i = nextFile_++) {
    if (monitor.cancelled || stopped_) return;
    deleteOne(library, connection, files_[i].path, false);
    ++monitor.itemsDone;
  }
}

void TreeDelete::deleteFolders(WinInet& library, HINTERNET connection, CallMonitor& monitor) {
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    if (monitor.cancelled || stopped_) return;
    if (!kept_.contains(folder->path) && !deleteOne(library, connection, folder->path, true))
      return;
    ++monitor.itemsDone;
  }
}

// False when the connection failed, rather than the server refusing: what follows would too.
bool TreeDelete::deleteOne(WinInet& library, HINTERNET connection, const std::string& path,
                           bool folder) {
  const std::string name = serverPath(path);
  const BOOL done = folder ? library.FtpRemoveDirectoryA(connection, name)
                           : library.FtpDeleteFileA(connection, name);
  if (done) {
    const std::lock_guard lock(mutex_);
    deleted_.push_back(path);
    return true;
  }
  const DWORD error = library.GetLastError();  // before the reply is asked for
  fail(library, path);
  if (error == ERROR_INTERNET_EXTENDED_ERROR || error == ERROR_INVALID_PARAMETER) return true;
  stopped_ = true;
  return false;
}

void TreeDelete::fail(WinInet& library, const std::string& path) {
  DeleteFailure failure{path, reasonOf(library)};
  const std::lock_guard lock(mutex_);
  failures_.push_back(std::move(failure));
  keepAbove(path);
}

// Called with the lock held, or before any other thread runs.
void TreeDelete::keepAbove(const std::string& path) {
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    if (!kept_.insert(path.substr(0, slash)).second) return;
  }
  kept_.insert(std::string());  // the item itself
}

}  // namespace remote
