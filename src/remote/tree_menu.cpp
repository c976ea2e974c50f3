// The remote tree's context menu: the server's own node offers to disconnect.
#include "remote/tree_menu.h"

#include <QMenu>

namespace remote {

TreeMenu::TreeMenu(toolkit::TreeView* tree, TreeMenuActions actions)
    : QObject(tree), tree_(tree), actions_(std::move(actions)) {
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this, &TreeMenu::showAt);
}

void TreeMenu::showAt(const QPoint& point) {
  const toolkit::TreeNode node = tree_->nodeAtPoint(point);
  if (!node) return;
  tree_->select(node);
  // Only the server's node has items so far; files and folders get theirs with their actions.
  if (node.parent()) return;
  if (menu_) menu_->close();
  menu_ = new QMenu(tree_);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  // "D" is kept for Download, which files and folders will offer.
  QAction* disconnect = menu_->addAction(QStringLiteral("Dis&connect"));
  disconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(disconnect, &QAction::triggered, this, [this] { actions_.disconnect(); });
  menu_->popup(tree_->viewport()->mapToGlobal(point));
}

}  // namespace remote
