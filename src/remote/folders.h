// The server's folders as the tree opens them, below the folder the log-in put us in.
#pragma once

#include <QString>

#include "platform/toolkit/tree_view.h"
#include "remote/listing.h"

class fmPellomar;

namespace remote {

// Opens folder nodes and links as a double-click does, and maps tree paths to the server's
// directories below the login directory.
class Folders {
 public:
  Folders(fmPellomar& window, Listing& listing) : window_(window), listing_(listing) {}

  // Asks the server where the log-in put us; empty when the library can't say.
  void readLoginDirectory();
  void forgetLoginDirectory() { loginDirectory_.clear(); }
  // The server directory that a tree path names (see remote::serverDirectory).
  QString serverDirectory(const QString& treePath) const;
  // The tree path of a server directory (see remote::treePathOf); empty where no node can be.
  QString treePath(const QString& serverDirectory) const;

  // Opens a closed folder node; false when its folder can't be entered.
  bool open(toolkit::TreeNode node);
  // Opens the folders of `folder` (below the login directory) one by one from the root down.
  void openPath(const QString& folder);
  // Makes a folder node's children those of a fresh listing, keeping what stays listed as it
  // is; a closed folder node opens. Nothing for a node that is not a folder.
  void rebuild(const QString& path);

 private:
  bool enterLink(toolkit::TreeNode node);

  fmPellomar& window_;
  Listing& listing_;
  QString loginDirectory_;
};

}  // namespace remote
