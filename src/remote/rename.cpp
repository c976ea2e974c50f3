// Renaming a node's file or folder on the server.
#include "remote/rename.h"

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"
#include "platform/toolkit/in_place_editor.h"
#include "remote/folders.h"
#include "remote/remote_path.h"
#include "session/window_routines.h"

namespace remote {

void Rename::start(const toolkit::TreeNode& node) {
  if (!window_.bConnected || !node) return;
  if (!node.parent()) {
    msgBox_(QStringLiteral("The login folder can't be renamed here."), toolkit::MsgButtons::Ok);
    return;
  }
  toolkit::InPlaceEditor* editor = tree_.editText(node, nameOf(node));
  if (!editor) return;
  const QString key = node.text();
  // Queued: the rename waits on the network, which must not happen inside the editor's key.
  QObject::connect(
      editor, &toolkit::InPlaceEditor::accepted, &tree_,
      [this, key](const QString& newName) { finish(key, newName); }, Qt::QueuedConnection);
}

void Rename::finish(const QString& key, const QString& newName) {
  toolkit::TreeView* tree = &tree_;
  const toolkit::TreeNode node = tree->node(key);
  if (!window_.bConnected || !node || nameOf(node) == newName) return;
  if (!mayRename(node, newName)) return;
  const QString newKey = node.parent().text() + QLatin1Char('/') + newName;
  const bool replaces = static_cast<bool>(tree->node(newKey));
  inet::WinInet& inet = window_.networkWorker;
  if (!inet.FtpRenameFileA(window_.hConnect, toAnsi(folders_.serverDirectory(key)),
                           toAnsi(folders_.serverDirectory(newKey)))) {
    window_.ErrorOut(inet.GetLastError(), QStringLiteral("FtpRenameFile"));
    return;
  }
  // The server took the name over the other entry: the tree shows what it now holds.
  if (replaces) tree->remove(newKey);
  tree->rename(key, newKey, newKey);
}

bool Rename::mayRename(const toolkit::TreeNode& node, const QString& newName) {
  const QString oldName = nameOf(node);
  if (holdsControlCharacter(oldName)) {
    msgBox_(QStringLiteral("%1 can't be renamed: its name holds a line end or other "
                           "control character, which no command can carry.")
                .arg(withReplacementMarks(readableName(oldName))),
            toolkit::MsgButtons::Ok);
    return false;
  }
  if (!isPlainName(newName)) {
    msgBox_(plainNameRule(newName), toolkit::MsgButtons::Ok);
    return false;
  }
  const QString newKey = node.parent().text() + QLatin1Char('/') + newName;
  if (!tree_.node(newKey)) return true;
  // Yes may replace the server's only copy of the other entry: No is the default.
  return msgBox_(QStringLiteral("%1 already exists. Rename %2 to it anyway? The server "
                                "may replace it.")
                     .arg(quotedName(newName), quotedName(oldName)),
                 toolkit::MsgButtons::YesNoDefaultNo) == toolkit::MsgAnswer::Yes;
}

}  // namespace remote
