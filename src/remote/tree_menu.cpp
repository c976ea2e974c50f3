// The remote tree's context menu: files and folders offer to download, every node a new folder
// and its address, folders a refresh, every node but the server's own to be renamed, deleted or
// looked at, and the server's node to disconnect.
#include "remote/tree_menu.h"

#include <QMenu>

namespace remote {

TreeMenu::TreeMenu(toolkit::TreeView* tree, TreeMenuActions actions)
    : QObject(tree), tree_(tree), actions_(std::move(actions)), menu_(new QMenu(tree)) {
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this, &TreeMenu::showAt);
}

void TreeMenu::showAt(const QPoint& point) {
  const toolkit::TreeNode node = tree_->nodeAtPoint(point);
  if (!node) return;
  if (!tree_->selectedItems().contains(node)) tree_->select(node);
  menu_->clear();
  // Each item's letter is its own; "D" is kept for Download.
  const bool root = !node.parent();
  if (!root) addItem(QStringLiteral("&Download"), {}, actions_.download);
  addItem(QStringLiteral("&New folder"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
          actions_.newFolder);
  if (root || node.kind() != toolkit::NodeKind::File)
    addItem(QStringLiteral("Re&fresh"), QKeySequence(Qt::Key_F5), actions_.refresh);
  // The server's node is the login folder, which is never renamed or deleted from here.
  if (!root) {
    addItem(QStringLiteral("&Rename"), QKeySequence(Qt::Key_F2), actions_.rename);
    addItem(QStringLiteral("De&lete"), QKeySequence(Qt::Key_Delete), actions_.deleteItem);
    addItem(QStringLiteral("&Properties"), {}, actions_.properties);
  }
  addItem(QStringLiteral("Copy &address"), {}, actions_.copyAddress);
  addItem(QStringLiteral("Parallel &transfers..."), {}, actions_.connections);
  if (root) {
    addItem(QStringLiteral("Dis&connect"), QKeySequence(Qt::CTRL | Qt::Key_W), actions_.disconnect);
  }
  menu_->popup(tree_->viewport()->mapToGlobal(point));
}

void TreeMenu::addItem(const QString& text, const QKeySequence& key,
                       const std::function<void()>& action) {
  QAction* item = menu_->addAction(text);
  // Shown beside the item; the window's own key does the work, so the menu's copy must not
  // compete with it.
  item->setShortcut(key);
  item->setShortcutContext(Qt::WidgetShortcut);
  // Queued: the action's work waits on the network in an event loop of its own, which must not
  // run inside the menu's own handling of the click.
  connect(
      item, &QAction::triggered, this,
      [action] {
        if (action) action();
      },
      Qt::QueuedConnection);
}

}  // namespace remote
