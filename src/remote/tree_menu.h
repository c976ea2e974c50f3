// The remote tree's context menu.
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "platform/toolkit/tree_view.h"

namespace remote {

// What the menu's items do, each to the selected node; the window supplies its own handlers.
struct TreeMenuActions {
  std::function<void()> disconnect;
  std::function<void()> download;  // the selected nodes
  std::function<void()> deleteItem;
  std::function<void()> newFolder;
  std::function<void()> refresh;
  std::function<void()> rename;
  std::function<void()> properties;
  std::function<void()> copyAddress;
  std::function<void()> connections;  // how many a batch may use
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
  // An item that runs `action` once the menu has closed; `key` is shown beside it.
  void addItem(const QString& text, const QKeySequence& key, const std::function<void()>& action);

  toolkit::TreeView* tree_;
  TreeMenuActions actions_;
  QMenu* menu_;  // a child of the tree, rebuilt for each node
};

}  // namespace remote
