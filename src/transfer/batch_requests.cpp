// Turning what the user picked in the window into a batch's request.
#include "transfer/batch_requests.h"

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/local_folder.h"

namespace transfer {

namespace {

bool liesBelowAnotherOf(const toolkit::TreeNode& node, const QList<toolkit::TreeNode>& nodes) {
  for (toolkit::TreeNode up = node.parent(); up; up = up.parent()) {
    if (nodes.contains(up)) return true;
  }
  return false;
}

// Links stay files here: one that leads to a folder is refused by the server's RETR, and the
// summary says so, where guessing it a folder would walk what may be a loop.
bool downloadsAsFolder(const toolkit::TreeNode& node) {
  return isFolder(node.kind());
}

}  // namespace

BatchRequest downloadRequest(const QList<toolkit::TreeNode>& nodes, const QString& localFolder,
                             const ServerDirectoryOf& serverDirectoryOf, inet::DWORD transferType) {
  BatchRequest request;
  request.direction = Direction::Download;
  request.targetFolder = toAnsi(localFolder);
  request.transferType = transferType;
  for (const toolkit::TreeNode& node : nodes) {
    if (!node || liesBelowAnotherOf(node, nodes)) continue;
    BatchSource source;
    source.path = toAnsi(serverDirectoryOf(node.text()));
    source.isFolder = downloadsAsFolder(node);
    const toolkit::NodeDetails details = node.details();
    if (!source.isFolder && details.size >= 0)
      source.size = static_cast<std::uint64_t>(details.size);
    if (!source.isFolder && details.modified != toolkit::NodeDetails::kNoDate)
      source.modified = details.modified;
    request.sources.push_back(std::move(source));
  }
  return request;
}

BatchRequest uploadRequest(const QStringList& localPaths, const QString& serverFolder,
                           inet::DWORD transferType) {
  BatchRequest request;
  request.direction = Direction::Upload;
  request.targetFolder = toAnsi(serverFolder);
  request.transferType = transferType;
  for (const QString& path : localPaths) {
    BatchSource source;
    source.path = toAnsi(path);
    const std::optional<toolkit::LocalEntry> entry = toolkit::localEntry(path);
    source.isFolder = entry && entry->isFolder;
    if (entry && !entry->isFolder) {
      source.size = static_cast<std::uint64_t>(entry->size);
      if (entry->modified.isValid()) source.modified = entry->modified.toSecsSinceEpoch();
    }
    request.sources.push_back(std::move(source));
  }
  return request;
}

}  // namespace transfer
