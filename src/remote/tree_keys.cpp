// The remote tree's keys: folders open and fold from the keyboard as they do on double-click;
// F2 renames and F5 refreshes.
#include "remote/tree_keys.h"

#include <QKeyEvent>

#include "remote/tree_images.h"

namespace remote {

TreeKeys::TreeKeys(toolkit::TreeView* tree, TreeKeyActions actions)
    : QObject(tree), tree_(tree), actions_(std::move(actions)) {
  tree_->installEventFilter(this);
}

bool TreeKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tree_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  return handleKey(key->key());
}

bool TreeKeys::handleKey(int key) {
  toolkit::TreeNode node = tree_->selectedItem();
  if (!node) return false;
  const QString image = node.image();
  const bool closed = treeImage::isClosedFolder(image);
  const bool open = image == treeImage::kOpen;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (closed || open) actions_.toggleFolder();
      return true;
    case Qt::Key_Right:
      if (closed) {
        actions_.toggleFolder();
      } else if (node.child()) {
        tree_->select(node.child());
      }
      return true;
    case Qt::Key_Left:
      if (open) {
        actions_.toggleFolder();
      } else if (node.parent()) {
        tree_->select(node.parent());
      }
      return true;
    case Qt::Key_F2:
      actions_.rename();
      return true;
    case Qt::Key_F5:
      actions_.refresh();
      return true;
    default:
      return false;
  }
}

}  // namespace remote
