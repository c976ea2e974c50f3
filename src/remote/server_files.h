// The tree's actions that change the server's files: Delete and New folder.
#pragma once

#include <QString>
#include <optional>

#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"

class fmPellomar;

namespace remote {

class Folders;
class TreeDelete;

// Both act on the tree's selected node and change the tree in place, without listing again.
class ServerFiles {
 public:
  ServerFiles(fmPellomar& window, const Folders& folders, toolkit::MsgBoxFunction msgBox,
              toolkit::InputBoxFunction inputBox);

  // Asks once, naming the item, or for a folder how many files and folders it holds and their
  // size; then deletes it with everything below it, with progress and Cancel. The login
  // folder's node is never deleted.
  void deleteSelected();
  // Asks for a name and makes that folder in the selected folder (or a selected file's folder).
  void newFolder();

 private:
  bool planned(TreeDelete& deletion, const QString& name);
  bool confirmed(const TreeDelete& deletion, const QString& name);
  void removeDeletedNodes(const TreeDelete& deletion, const QString& key);
  void reportFailures(const TreeDelete& deletion, const QString& name);
  std::optional<QString> askFolderName(const toolkit::TreeNode& folder);

  fmPellomar& window_;
  const Folders& folders_;
  toolkit::MsgBoxFunction msgBox_;
  toolkit::InputBoxFunction inputBox_;
};

// A name the server can be asked to make a folder of: not empty, ".", "..", and without "/",
// CR, LF or NUL.
bool isNewFolderName(const QString& name);

}  // namespace remote
