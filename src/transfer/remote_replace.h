// Whether a Put would replace a file on the server, found in what the folder lists.
#pragma once

#include <QString>

#include "platform/toolkit/tree_view.h"
#include "session/window_routines.h"

namespace transfer {

struct ReplaceCheck {
  bool listed = true;  // false: the folder's listing failed, and the window reported it
  QString question;    // what to ask before the Put; empty when it replaces nothing
  bool isNew = false;  // the folder holds nothing of that name: the Put may store straight to it
};

// A Put replaces the server's file whole, and it may be the only copy, so the user decides. A
// folder that was listed tells at once from its nodes; one never opened is listed first, after
// the change of directory that the Put makes anyway.
class RemoteReplace {
 public:
  RemoteReplace(const session::WindowRoutines& window, toolkit::TreeView& tree)
      : window_(window), tree_(tree) {}

  // Before putting the local file `fileName` into the folder node `folder`.
  ReplaceCheck check(const toolkit::TreeNode& folder, const QString& fileName);

 private:
  ReplaceCheck checkListing(const QString& folder, const QString& fileName);

  const session::WindowRoutines& window_;
  toolkit::TreeView& tree_;
};

}  // namespace transfer
