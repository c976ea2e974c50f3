// The server's folders as the tree opens them, below the folder the log-in put us in.
#pragma once

#include <QString>

#include "platform/toolkit/tree_view.h"
#include "remote/listing.h"
#include "session/window_routines.h"

namespace remote {

class Listing;

// Opens folder nodes and links as a double-click does, and maps tree paths to the server's
// directories below the login directory.
class Folders {
 public:
  Folders(const session::WindowRoutines& window, toolkit::TreeView& tree, const Listing& listing)
      : window_(window), tree_(tree), listing_(listing) {}

  // Asks the server where the log-in put us; empty when the library can't say.
  QString readLoginDirectory() const;
  // The server directory that a tree path names (see remote::serverDirectory).
  QString serverDirectory(const QString& treePath) const;
  // The tree path of a server directory (see remote::treePathOf); empty where no node can be.
  QString treePath(const QString& serverDirectory) const;

  // Opens a closed folder node; false when its folder can't be entered.
  bool open(toolkit::TreeNode node);
  // Opens the folders of `folder` (below the login directory) one by one from the root down.
  void openPath(const QString& folder);
  // Lists the node's folder again (a file's: its parent's) and makes its children what the
  // server now holds: children still listed keep their subtrees and folding. A folder never
  // opened is opened.
  void refresh(toolkit::TreeNode node);

 private:
  bool enterLink(toolkit::TreeNode node);

  const session::WindowRoutines& window_;
  toolkit::TreeView& tree_;
  const Listing& listing_;
};

}  // namespace remote
