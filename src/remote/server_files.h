// The tree's actions that change the server's files: Delete and New folder.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "remote/tree_delete.h"
#include "session/window_routines.h"

namespace remote {

class Folders;

// Both act on the tree's selected node and change the tree in place, without listing again.
class ServerFiles {
 public:
  ServerFiles(const session::WindowRoutines& window, toolkit::TreeView& tree,
              const Folders& folders, toolkit::MsgBoxFunction msgBox,
              toolkit::InputBoxFunction inputBox);

  // Asks once, naming the item, or for a folder or several items how many files and folders
  // they hold and their size; then deletes them with everything below them, with progress and
  // Cancel. The login folder's node is never deleted.
  void deleteSelected();
  // Asks for a name and makes that folder in the selected folder (or a selected file's folder).
  void newFolder();

 private:
  // One selected item's delete; `key` is its node's.
  struct Deletion {
    QString key;
    std::unique_ptr<TreeDelete> work;
    std::int64_t listedBytes = 0;  // a file's or link's own size, which its delete never lists
  };

  static QList<toolkit::TreeNode> outermostOf(const QList<toolkit::TreeNode>& nodes);
  static QString shownItems(const std::vector<Deletion>& deletions);
  bool planned(std::vector<Deletion>& deletions);
  bool confirmed(const std::vector<Deletion>& deletions);
  static QString questionForOne(const Deletion& deletion);
  static QString questionForSeveral(const std::vector<Deletion>& deletions);
  // False when cancelled.
  bool run(std::vector<Deletion>& deletions);
  void removeDeletedNodes(const Deletion& deletion);
  // One message for all that stays, with the server's replies.
  void reportFailures(const std::vector<Deletion>& deletions);
  std::optional<QString> askFolderName(const toolkit::TreeNode& folder);

  const session::WindowRoutines& window_;
  toolkit::TreeView& tree_;
  const Folders& folders_;
  toolkit::MsgBoxFunction msgBox_;
  toolkit::InputBoxFunction inputBox_;
};

// A name the server can be asked to make a folder of: not empty, ".", "..", and without "/",
// CR, LF or NUL.
bool isNewFolderName(const QString& name);

}  // namespace remote
