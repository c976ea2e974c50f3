// Renaming a file or folder on the server from its node, edited in place.
#pragma once

#include <QString>

#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "session/window_routines.h"

namespace remote {

class Folders;

// The node's name is edited over the node; Enter renames on the server (full paths, names
// byte for byte), Escape leaves it. The node keeps its place, subtree and folding under its
// new name. A name a sibling already has is asked about first; the login folder has no name
// to change here.
class Rename {
 public:
  Rename(const session::WindowRoutines& window, toolkit::TreeView& tree, const Folders& folders,
         toolkit::MsgBoxFunction msgBox)
      : window_(window), tree_(tree), folders_(folders), msgBox_(std::move(msgBox)) {}

  void start(const toolkit::TreeNode& node);

 private:
  void finish(const QString& key, const QString& newName);
  bool mayRename(const toolkit::TreeNode& node, const QString& newName);

  const session::WindowRoutines& window_;
  toolkit::TreeView& tree_;
  const Folders& folders_;
  toolkit::MsgBoxFunction msgBox_;
};

}  // namespace remote
