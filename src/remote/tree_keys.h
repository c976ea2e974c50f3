// The remote tree's keys: Enter, Right and Left for folders, and the keys of its actions.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>
#include <utility>

#include "platform/toolkit/tree_view.h"

namespace remote {

// Enter opens or folds the selected folder as a double-click does; Right opens a closed folder
// (or steps into an open one); Left folds an open folder or steps up to the parent. The tree's
// own handling of these keys would only fold Qt's rows, or scroll sideways, without listing.
class TreeKeys : public QObject {
  Q_OBJECT

 public:
  // `toggleFolder` opens or folds the selected folder node (the tree's double-click handler).
  TreeKeys(toolkit::TreeView* tree, std::function<void()> toggleFolder);
  // `action` runs when `key` (one key with its modifiers) is pressed while the tree has focus.
  void bind(const QKeySequence& key, std::function<void()> action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handleKey(int key);
  bool runBound(const QKeyCombination& pressed);

  toolkit::TreeView* tree_;
  std::function<void()> toggleFolder_;
  QList<std::pair<QKeyCombination, std::function<void()>>> bound_;
};

}  // namespace remote
