// The server's folders as the tree opens them, below the folder the log-in put us in.
#pragma once

#include <QString>

#include "platform/toolkit/tree_view.h"

class fmPellomar;

namespace remote {

// Opens folder nodes and links as a double-click does, and maps tree paths to the server's
// directories below the login directory.
class Folders {
 public:
  explicit Folders(fmPellomar& window) : window_(window) {}

  // Asks the server where the log-in put us; empty when the library can't say.
  void readLoginDirectory();
  void forgetLoginDirectory() { loginDirectory_.clear(); }
  // The server directory that a tree path names (see remote::serverDirectory).
  QString serverDirectory(const QString& treePath) const;

  // Opens a closed folder node; false when its folder can't be entered.
  bool open(toolkit::TreeNode node);
  // Opens the folders of `folder` (below the login directory) one by one from the root down.
  void openPath(const QString& folder);

 private:
  bool enterLink(toolkit::TreeNode node);

  fmPellomar& window_;
  QString loginDirectory_;
};

}  // namespace remote
