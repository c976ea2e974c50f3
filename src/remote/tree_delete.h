// Deleting a server file, link or folder with everything below it, on a worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/inet/wininet.h"

namespace remote {

// What the tree shows the item as. A folder may still turn out to be a link to one: some
// servers list such links as folders.
enum class DeleteItem { File, Link, Folder };

struct DeleteCounts {
  std::int64_t files = 0;    // links included
  std::int64_t folders = 0;  // the item itself included
  std::int64_t bytes = 0;    // the files' sizes as listed
};

// What stays on the server, and why: the server's reply, or our own reason.
struct DeleteFailure {
  std::string path;  // below the item, "/"-separated; empty for the item itself
  std::string reason;
};

// Opens another connection for the delete's own use, on the caller's session; 0 when the
// server takes no more.
using ConnectionOpener = std::function<inet::HINTERNET(inet::WinInet&)>;

// Lists each folder below the item with links shown as links, then deletes files and links
// (as links, never followed) first and folders deepest first. A listed name that could lead out
// of its folder (".", "..", the folder's own name, a name holding "/" or NUL) is never acted
// on. A refusal is noted and the rest goes on; the folders above what stays are kept. Both
// steps run on a worker thread with the library itself and end after the call in flight once
// the monitor is cancelled.
class TreeDelete {
 public:
  // `path`: the item's absolute path on the server, as its commands carry it.
  TreeDelete(std::string path, DeleteItem item);

  // Finds what deleting takes. False when the item can't be read at all (failures() says why)
  // or the monitor was cancelled.
  bool plan(inet::WinInet& library, inet::HINTERNET connection, inet::CallMonitor& monitor);
  // Deletes what plan found. Where there are many files, up to `extraConnections` more
  // connections from `opener` share them. The monitor counts each file and folder deleted; its
  // total is raised to what this delete adds where it is smaller.
  void run(inet::WinInet& library, inet::HINTERNET connection, inet::CallMonitor& monitor,
           const ConnectionOpener& opener = {}, int extraConnections = 0);

  const DeleteCounts& counts() const { return counts_; }
  bool isFolder() const { return !folders_.empty(); }
  bool cancelled() const { return cancelled_; }
  // What went, below the item ("" for the item itself), in the order deleted.
  const std::vector<std::string>& deleted() const { return deleted_; }
  const std::vector<DeleteFailure>& failures() const { return failures_; }

 private:
  struct File {
    std::string path;
    std::int64_t size = 0;
  };
  struct Folder {
    std::string path;
    int depth = 0;
  };

  std::string serverPath(const std::string& below) const;
  bool stillAFolder(inet::WinInet& library, inet::HINTERNET connection);
  bool listFolder(inet::WinInet& library, inet::HINTERNET connection, const Folder& folder);
  void take(const inet::WIN32_FIND_DATA& data, const Folder& folder);
  void deleteFiles(inet::WinInet& library, inet::HINTERNET connection, inet::CallMonitor& monitor,
                   const ConnectionOpener& opener, int extraConnections);
  void deleteFilesOn(inet::WinInet& library, inet::HINTERNET connection,
                     inet::CallMonitor& monitor);
  void deleteFolders(inet::WinInet& library, inet::HINTERNET connection,
                     inet::CallMonitor& monitor);
  bool deleteOne(inet::WinInet& library, inet::HINTERNET connection, const std::string& path,
                 bool folder);
  void fail(inet::WinInet& library, const std::string& path);
  void keepAbove(const std::string& path);

  std::string path_;
  DeleteItem item_;
  DeleteCounts counts_;
  std::vector<File> files_;
  std::vector<Folder> folders_;           // parents first; deleted from the back
  std::unordered_set<std::string> kept_;  // folders holding what could not be deleted
  std::vector<std::string> deleted_;
  std::vector<DeleteFailure> failures_;
  std::mutex mutex_;  // guards the three above while several connections delete
  std::atomic<std::size_t> nextFile_{0};
  std::atomic<bool> stopped_{false};  // a connection failed: what follows would fail too
  bool cancelled_ = false;
};

// A listed name that may be acted on below its folder: none of ".", "..", the folder's own
// name, or a name holding "/" or NUL.
bool mayActOn(const std::string& name, const std::string& folderName);

}  // namespace remote
