// The remote tree's context menu.
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "platform/toolkit/tree_view.h"

namespace remote {

// What the menu's items do; the window supplies its own handlers.
struct TreeMenuActions {
  std::function<void()> disconnect;
  std::function<void()> download;  // the selected nodes
};

// A right-click selects the node under the pointer, as a left click would (a node already among
// several selected keeps them all selected), and offers what can be done with them. The menu is a
// popup: it never holds the window's thread in a loop of its own.
class TreeMenu : public QObject {
  Q_OBJECT

 public:
  TreeMenu(toolkit::TreeView* tree, TreeMenuActions actions);

 private:
  void showAt(const QPoint& point);
  // Queued: an item's work waits on the network in an event loop of its own, which must not run
  // inside the menu's own handling of the click.
  QAction* addItem(const QString& text, const std::function<void()>& action);

  toolkit::TreeView* tree_;
  TreeMenuActions actions_;
  QMenu* menu_;  // a child of the tree, rebuilt for each node
};

}  // namespace remote
