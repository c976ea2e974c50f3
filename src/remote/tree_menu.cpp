// The remote tree's context menu: the server's own node offers to disconnect, files and folders
// to download.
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
  if (node.parent()) {
    addItem(QStringLiteral("&Download"), actions_.download);
  } else {
    // "D" is kept for Download.
    QAction* disconnect = addItem(QStringLiteral("Dis&connect"), actions_.disconnect);
    // Shown beside the item; the window's own Ctrl+W does the work, so the menu's copy must not
    // compete with it.
    disconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    disconnect->setShortcutContext(Qt::WidgetShortcut);
  }
  menu_->popup(tree_->viewport()->mapToGlobal(point));
}

QAction* TreeMenu::addItem(const QString& text, const std::function<void()>& action) {
  QAction* item = menu_->addAction(text);
  connect(
      item, &QAction::triggered, this, [action] { action(); }, Qt::QueuedConnection);
  return item;
}

}  // namespace remote
