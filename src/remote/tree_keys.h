// The remote tree's keys for folders: Enter, Right and Left.
#pragma once

#include <QObject>
#include <functional>

#include "platform/toolkit/tree_view.h"

namespace remote {

// What the keys do to the selected node; the window supplies its own handlers.
struct TreeKeyActions {
  std::function<void()> toggleFolder;  // opens or folds a folder (the double-click handler)
  std::function<void()> rename;        // F2
  std::function<void()> refresh;       // F5
};

// Enter opens or folds the selected folder as a double-click does; Right opens a closed folder
// (or steps into an open one); Left folds an open folder or steps up to the parent. The tree's
// own handling of these keys would only fold Qt's rows, or scroll sideways, without listing.
// F2 renames the node, F5 lists its folder again.
class TreeKeys : public QObject {
  Q_OBJECT

 public:
  TreeKeys(toolkit::TreeView* tree, TreeKeyActions actions);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handleKey(int key);

  toolkit::TreeView* tree_;
  TreeKeyActions actions_;
};

}  // namespace remote
