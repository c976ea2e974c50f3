// The remote tree's context menu: the server's own node offers to disconnect.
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
  tree_->select(node);
  // Only the server's node has items so far; files and folders get theirs with their actions.
  if (node.parent()) return;
  menu_->clear();
  // "D" is kept for Download, which files and folders will offer.
  QAction* disconnect = menu_->addAction(QStringLiteral("Dis&connect"));
  // Shown beside the item; the window's own Ctrl+W does the work, so the menu's copy must not
  // compete with it.
  disconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  disconnect->setShortcutContext(Qt::WidgetShortcut);
  // Queued: the action's work waits on the network in an event loop of its own, which must not
  // run inside the menu's own handling of the click.
  connect(
      disconnect, &QAction::triggered, this, [this] { actions_.disconnect(); },
      Qt::QueuedConnection);
  menu_->popup(tree_->viewport()->mapToGlobal(point));
}

}  // namespace remote
