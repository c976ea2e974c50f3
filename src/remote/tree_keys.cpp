// The remote tree's keys: folders open and fold from the keyboard as they do on double-click,
// and the actions bound to keys run.
#include "remote/tree_keys.h"

#include <QKeyEvent>

namespace remote {

// Parented to the tree, so Qt deletes this filter along with it and `tree_` never outlives its
// target.
TreeKeys::TreeKeys(toolkit::TreeView* tree, std::function<void()> toggleFolder)
    : QObject(tree), tree_(tree), toggleFolder_(std::move(toggleFolder)) {
  tree_->installEventFilter(this);
}

bool TreeKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tree_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Bound keys come first, so a binding may take over Enter or an arrow. The keypad flag is masked
  // out, so the keypad's Enter matches a binding for Qt::Key_Enter without modifiers.
  if (runBound(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()))))
    return true;
  // Ctrl+Right, for example, matches no folder key and goes on to the tree.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  return handleKey(key->key());
}

void TreeKeys::bind(const QKeySequence& key, std::function<void()> action) {
  // An empty sequence or one of several chords is dropped silently. For a key bound twice, the
  // earlier binding wins.
  if (key.count() == 1) bound_.append({key[0], std::move(action)});
}

bool TreeKeys::runBound(const QKeyCombination& pressed) {
  for (const auto& [key, action] : bound_) {
    if (key != pressed) continue;
    // An action must not call bind(): appending could move the list being walked here.
    action();
    return true;
  }
  return false;
}

bool TreeKeys::handleKey(int key) {
  toolkit::TreeNode node = tree_->selectedItem();
  if (!node) return false;
  const bool closed = isUnlisted(node.kind());
  const bool open = node.kind() == toolkit::NodeKind::OpenFolder;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (closed || open) toggleFolder_();
      // Consumed on a file too, where Enter does nothing.
      return true;
    case Qt::Key_Right:
      if (closed) {
        toggleFolder_();
      } else if (node.child()) {
        tree_->select(node.child());
      }
      return true;
    case Qt::Key_Left:
      // A file or closed folder steps up instead; at the root, which has no parent, the selection
      // stays.
      if (open) {
        toggleFolder_();
      } else if (node.parent()) {
        tree_->select(node.parent());
      }
      return true;
    default:
      return false;
  }
}

}  // namespace remote
