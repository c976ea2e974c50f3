// The window's ways into a batch, and the window brought up to date at the end.
#include "transfer/batch_commands.h"

#include <algorithm>

#include "platform/text/escaped_utf8.h"
#include "remote/folders.h"
#include "session/window_routines.h"
#include "settings/saved_login.h"
#include "transfer/batch_requests.h"
#include "transfer/connections_dialog.h"

namespace transfer {

// Turns what is selected or dropped in the window into a batch request, runs it through wait_, and
// refreshes the views from the folders it reports as changed. Menu commands and drops meet in the
// private download overload and in upload, which block in wait_.run until the batch and its
// retries are over, while events are still handled. The window, the controls and the folders are
// held by reference, so they must outlive this object.
BatchCommands::BatchCommands(inet::WinInet& library, const toolkit::MsgBoxFunction& msgBox,
                             const session::WindowRoutines& window, Controls controls,
                             remote::Folders& folders)
    : wait_(library, msgBox),
      msgBox_(msgBox),
      window_(window),
      controls_(controls),
      folders_(folders) {
  wait_.setOwner(controls_.tree.window());
  const int saved = settings::readConnections().value_or(BatchSettings::kDefaultConnections);
  // The saved number may be out of range, so it is brought within 1 to 10: 0 becomes 1 and 25
  // becomes 10.
  wait_.setSettings(
      {std::clamp(saved, BatchSettings::kMinConnections, BatchSettings::kMaxConnections)});
}

void BatchCommands::chooseConnections() {
  const int current = wait_.settings().connections;
  const std::optional<int> chosen =
      ConnectionsDialog::ask(controls_.tree.window(), current, wait_.onDialogShown);
  // A dialog closed without an answer, or the same number again, leaves both the settings and the
  // file untouched.
  if (!chosen || *chosen == current) return;
  // Set before the write, so the new number holds for later batches even when saving it fails.
  wait_.setSettings({*chosen});
  if (!settings::writeConnections(*chosen)) {
    msgBox_(QStringLiteral("The number of connections could not be saved in %1; it holds until "
                           "the program ends.")
                .arg(QString::fromLatin1(settings::kConnectionsFile)),
            toolkit::MsgButtons::Ok);
  }
}

void BatchCommands::getSelected() {
  if (!window_.bConnected) {
    msgBox_(QStringLiteral("Not in session"), toolkit::MsgButtons::Ok);
    return;
  }
  const QList<toolkit::TreeNode> nodes = controls_.tree.selectedItems();
  if (nodes.isEmpty()) {
    msgBox_(QStringLiteral("Please select the item to GET!"), toolkit::MsgButtons::Ok);
    return;
  }
  download(nodes, controls_.files.path());
}

// A drop's work runs from whatever event loop is turning when it comes, maybe one that waits for
// a library call or a batch on the session's connection: it is dropped then.
bool BatchCommands::mayStart() {
  return window_.bConnected && !window_.networkWorker.busy() && !wait_.busy();
}

void BatchCommands::download(const QStringList& nodeKeys, const QString& localFolder) {
  if (!mayStart()) return;
  QList<toolkit::TreeNode> nodes;
  for (const QString& key : nodeKeys) {
    // A key without a node in the tree is left out, and the others still go.
    if (toolkit::TreeNode node = controls_.tree.node(key)) nodes << node;
  }
  download(nodes, localFolder);
}

void BatchCommands::download(const QList<toolkit::TreeNode>& nodes, const QString& localFolder) {
  const auto serverDirectoryOf = [this](const QString& path) {
    return folders_.serverDirectory(path);
  };
  const BatchChanges changes =
      wait_.run(downloadRequest(nodes, localFolder, serverDirectoryOf, window_.dwTransferType),
                connectionFacts());
  // This follows a cancelled batch too: run still returns the folders that received files before
  // the cancel.
  showChanges(changes);
}

toolkit::TreeNode BatchCommands::uploadFolder() {
  const toolkit::TreeNode node = controls_.tree.selectedItem();
  // A file node cannot take an upload, so it is refused just like an empty selection.
  if (!node || node.kind() == toolkit::NodeKind::File) {
    msgBox_(QStringLiteral("Please select a remote directory to PUT to!"), toolkit::MsgButtons::Ok);
    return {};
  }
  return node;
}

void BatchCommands::putSelected() {
  if (!window_.bConnected) return;
  // The remote folder is settled before the local files are looked at, so when both are missing
  // the user hears only about the folder.
  const toolkit::TreeNode folder = uploadFolder();
  if (!folder) return;
  QStringList paths;
  for (const QString& name : controls_.files.fileNames())
    paths << controls_.files.path() + QLatin1Char('/') + name;
  if (paths.isEmpty()) {
    msgBox_(QStringLiteral("Please select a local file to put"), toolkit::MsgButtons::Ok);
    return;
  }
  upload(paths, folder);
}

void BatchCommands::putFolder() {
  if (!window_.bConnected) return;
  const QListWidgetItem* entry = controls_.folders.currentItem();
  if (entry == nullptr) return;
  const toolkit::TreeNode folder = uploadFolder();
  if (folder) upload({entry->data(toolkit::DirList::kPathRole).toString()}, folder);
}

void BatchCommands::upload(const QStringList& localPaths, const toolkit::TreeNode& folder) {
  if (!mayStart() || !folder) return;
  // A folder node's text serves as its tree path: it is mapped to the server directory here, and
  // showChanges compares it with the paths that treePath gives.
  const QString target = folders_.serverDirectory(folder.text());
  const BatchChanges changes =
      wait_.run(uploadRequest(localPaths, target, window_.dwTransferType), connectionFacts());
  // The folder put into opens, as after a Put.
  showChanges(changes, folder.text());
}

// The session's own login, as Connect made it.
ConnectionFacts BatchCommands::connectionFacts() const {
  // Filled afresh for each batch, so the handles are those the window holds at that moment. The
  // session's folder is worked out from the connection's serverText and passed on as bytes, the
  // form the batch uses for server paths.
  ConnectionFacts facts;
  facts.hOpen = window_.hOpen;
  facts.hConnect = window_.hConnect;
  facts.connection = window_.connection;
  facts.remoteFolder = toAnsi(folders_.serverDirectory(window_.connection.serverText));
  return facts;
}

// Parents first: a folder's listing may bring the nodes of the folders below it.
void BatchCommands::showChanges(const BatchChanges& changes, const QString& uploadTarget) {
  QStringList paths;
  for (const std::string& directory : changes.remoteFolders) {
    const QString path = folders_.treePath(fromAnsi(directory));
    // A changed directory for which treePath gives nothing has no node to refresh.
    if (!path.isEmpty()) paths << path;
  }
  // Length is enough to put parents first, as a folder's path is longer than that of the folder
  // holding it: "/a" (2) comes before "/a/b" (4). The order among unrelated folders does not
  // matter.
  std::sort(paths.begin(), paths.end(),
            [](const QString& a, const QString& b) { return a.size() < b.size(); });
  for (const QString& path : paths) {
    // Looked up inside the loop and not beforehand, because refreshing a parent just before may
    // have replaced or added this node.
    const toolkit::TreeNode node = controls_.tree.node(path);
    if (showsEntries(node.kind()) || path == uploadTarget) folders_.refresh(node);
  }
  // A changed folder other than the one the file list shows may be new, so the folder list has to
  // be read again. If files arrived only in the shown folder, reading the file list is enough.
  const bool newFolders = std::any_of(
      changes.localFolders.begin(), changes.localFolders.end(),
      [this](const std::string& folder) { return fromAnsi(folder) != controls_.files.path(); });
  // Re-reading the folder list reads the file list too.
  if (newFolders)
    controls_.folders.setPath(controls_.folders.path());
  else if (!changes.localFolders.empty())
    controls_.files.refresh();
}

}  // namespace transfer
