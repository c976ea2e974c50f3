// Opening the tree's folder nodes, and where the server's directories lie.
#include "remote/folders.h"

#include <vector>

#include "platform/text/escaped_utf8.h"
#include "remote/listing.h"
#include "remote/remote_path.h"
#include "session/window_routines.h"

namespace remote {

namespace {

// The folder the server put us in; empty when the library can't say.
QString currentDirectory(inet::WinInet& inet, inet::HINTERNET hConnect) {
  std::vector<char> buffer(inet::MAX_PATH, '\0');
  auto length = static_cast<inet::DWORD>(buffer.size());
  if (!inet.FtpGetCurrentDirectoryA(hConnect, buffer.data(), &length)) {
    if (inet.GetLastError() != inet::ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.assign(static_cast<size_t>(length) + 1, '\0');
    length = static_cast<inet::DWORD>(buffer.size());
    if (!inet.FtpGetCurrentDirectoryA(hConnect, buffer.data(), &length)) return {};
  }
  buffer.back() = '\0';
  return fromAnsi(buffer.data());
}

}  // namespace

QString Folders::readLoginDirectory() const {
  return currentDirectory(window_.networkWorker, window_.hConnect);
}

QString Folders::serverDirectory(const QString& treePath) const {
  return remote::serverDirectory(treePath, window_.connection.serverText,
                                 window_.connection.loginFolder);
}

QString Folders::treePath(const QString& serverDirectory) const {
  return remote::treePathOf(serverDirectory, window_.connection.serverText,
                            window_.connection.loginFolder);
}

bool Folders::open(toolkit::TreeNode node) {
  // Read before listing: a Yes in an error dialog during the listing removes the node.
  const QString path = node.text();
  if (node.kind() == toolkit::NodeKind::Link && !enterLink(node)) return false;
  node.setKind(toolkit::NodeKind::OpenFolder);
  if (!window_.ListRemoteDir(path)) {
    // Closed again, so that a later double-click tries once more.
    if (toolkit::TreeNode still = tree_.node(path)) still.setKind(toolkit::NodeKind::Folder);
    return false;
  }
  window_.AddListingToTree(path);
  return true;
}

// A link the server lets us into is a folder; one it refuses is taken for a link to a file, which
// Get can fetch. Only a refusal says that: any other failure is shown and leaves the link as it
// was.
bool Folders::enterLink(toolkit::TreeNode node) {
  inet::WinInet& inet = window_.networkWorker;
  if (inet.FtpSetCurrentDirectoryA(window_.hConnect, toAnsi(serverDirectory(node.text()))))
    return true;
  const inet::DWORD error = inet.GetLastError();
  if (error == inet::ERROR_INTERNET_EXTENDED_ERROR)
    node.setKind(toolkit::NodeKind::File);
  else
    window_.ErrorOut(error, QStringLiteral("rcd"));
  return false;
}

void Folders::openPath(const QString& folder) {
  QString path = window_.connection.serverText;
  for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    toolkit::TreeNode node = tree_.node(path);
    if (!node || node.kind() == toolkit::NodeKind::File) return;
    tree_.select(node);
    node.ensureVisible();
    if (isUnlisted(node.kind()) && !open(node)) return;
  }
}

void Folders::refresh(toolkit::TreeNode node) {
  if (!window_.bConnected) return;
  if (node && node.kind() == toolkit::NodeKind::File) node = node.parent();
  if (!node) return;
  if (isUnlisted(node.kind())) {
    open(node);
    return;
  }
  const QString path = node.text();
  if (!window_.ListRemoteDir(path)) return;
  toolkit::PreparedChildren children;
  window_.networkWorker.runOffWindow(QStringLiteral("Reading %1").arg(path), [&] {
    children = listing_.nodes(window_.colNames, window_.colAttrs);
  });
  tree_.refreshChildren(path, std::move(children));
}

}  // namespace remote
