// The remote tree's context menu: what can be done with a node, and disconnecting at the
// server's own node.
#include "remote/tree_menu.h"

#include <QMenu>

#include "remote/tree_images.h"

namespace remote {

TreeMenu::TreeMenu(toolkit::TreeView* tree, TreeMenuActions actions)
    : QObject(tree), tree_(tree), actions_(std::move(actions)), menu_(new QMenu(tree)) {
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this, &TreeMenu::showAt);
}

// Mnemonics are unique in the menu: "D" stays for Download, "l" for Delete and "N" for New
// folder, which files and folders offer too.
void TreeMenu::showAt(const QPoint& point) {
  const toolkit::TreeNode node = tree_->nodeAtPoint(point);
  if (!node) return;
  tree_->select(node);
  menu_->clear();
  const bool root = !node.parent();
  if (root || node.image() != treeImage::kLeaf)
    addItem(QStringLiteral("Re&fresh"), actions_.refresh, QKeySequence(Qt::Key_F5));
  // The login folder is where the server put us: it has no name of ours to change.
  if (!root) {
    addItem(QStringLiteral("&Rename"), actions_.rename, QKeySequence(Qt::Key_F2));
    addItem(QStringLiteral("&Properties"), actions_.properties);
  }
  addItem(QStringLiteral("Copy &address"), actions_.copyAddress);
  if (root) {
    menu_->addSeparator();
    addItem(QStringLiteral("Dis&connect"), actions_.disconnect, QKeySequence(Qt::CTRL | Qt::Key_W));
  }
  menu_->popup(tree_->viewport()->mapToGlobal(point));
}

QAction* TreeMenu::addItem(const QString& text, const std::function<void()>& action,
                           const QKeySequence& shortcut) {
  QAction* item = menu_->addAction(text);
  // Shown beside the item; the window's own keys do the work, so the menu's copy must not
  // compete with them.
  item->setShortcut(shortcut);
  item->setShortcutContext(Qt::WidgetShortcut);
  // Queued: the action's work waits on the network in an event loop of its own, which must not
  // run inside the menu's own handling of the click.
  connect(
      item, &QAction::triggered, this,
      [action] {
        if (action) action();
      },
      Qt::QueuedConnection);
  return item;
}

}  // namespace remote
