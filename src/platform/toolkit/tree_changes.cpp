// The tree view's model: adding, refreshing, renaming and removing nodes, each in one change the
// view is told of, so that a folder of tens of thousands of entries is laid out once.
#include <iterator>
#include <utility>

#include "platform/toolkit/tree_model.h"

namespace toolkit {

TreeModel::Node* TreeModel::add(Node* parent, int row, const QString& key, const QString& text,
                                NodeKind kind) {
  auto node = std::make_unique<Node>();
  node->name = key;
  node->naming = tree::Naming::WholeKey;
  node->kind = kind;
  if (text != key) node->more().text = text;
  node->parent = parent;
  node->index = ++lastIndex_;
  Node* placed = node.get();
  tree::Nodes& children = parent->more().children;
  beginInsertRows(indexOf(parent), row, row);
  children.insert(children.begin() + row, std::move(node));
  renumber(parent, row);
  byIndex_.insert(placed->index, placed);
  if (!key.isEmpty()) keyed_.insert(key, placed);
  endInsertRows();
  return placed;
}

// Entered by name before they join, so that a repeated name finds the first.
TreeModel::Node* TreeModel::addChildren(Node* parent, tree::Nodes children) {
  const QSet<QString> taken = namesTakenBelow(parent);
  tree::Extra& family = parent->more();
  family.byName.reserve(family.byName.size() + qsizetype(children.size()));
  tree::Nodes joining;
  joining.reserve(children.size());
  for (std::unique_ptr<Node>& child : children) {
    if (child->name.isEmpty() || taken.contains(child->name)) continue;
    if (family.byName.contains(child->name)) continue;
    family.byName.insert(child->name, child.get());
    joining.push_back(std::move(child));
  }
  if (joining.empty()) return nullptr;
  Node* last = joining.back().get();
  append(parent, std::move(joining));
  return last;
}

// Three changes at most, each whole: the new children join at the end, the children are put in
// the listing's order with those that go after them, and those go. A view keeps what it holds of
// the children that stay (folding, selection) through the reordering.
TreeModel::Node* TreeModel::refreshChildren(Node* parent, tree::Nodes listing) {
  tree::Extra& family = parent->more();
  QHash<QString, Node*> staying = family.byName;  // by the name the listing gives them
  const QString prefix = keyOf(parent) + u'/';
  for (const auto& child : family.children)
    if (child->keyed() && child->name.startsWith(prefix))
      staying.insert(child->name.sliced(prefix.size()), child.get());
  const QSet<QString> taken = namesTakenBelow(parent);
  QList<Node*> order;
  tree::Nodes joining;
  for (std::unique_ptr<Node>& entry : listing) {
    if (entry->name.isEmpty()) continue;
    if (Node* kept = staying.take(entry->name)) {
      kept->details = entry->details;
      order.append(kept);
    } else if (!taken.contains(entry->name) && !family.byName.contains(entry->name)) {
      family.byName.insert(entry->name, entry.get());
      order.append(entry.get());
      joining.push_back(std::move(entry));
    }
  }
  if (!joining.empty()) append(parent, std::move(joining));
  arrange(parent, order);
  const int kept = static_cast<int>(order.size());
  if (parent->childCount() > kept) takeRows(parent, kept, int(parent->childCount()) - 1);
  if (kept == 0) return nullptr;
  emit dataChanged(indexOf(order.first()), indexOf(order.last()), {Qt::ToolTipRole});
  return order.last();
}

bool TreeModel::rename(Node* node, const QString& key, const QString& text) {
  if (key.isEmpty()) return false;
  if (const Node* holder = find(key); holder && holder != node) return false;
  const QString oldKey = keyOf(node);
  const QList<Node*> following = key == oldKey ? QList<Node*>() : keyedBelow(node, oldKey + u'/');
  for (const Node* below : following) {
    const Node* holder = keyed_.value(key + below->name.sliced(oldKey.size()));
    if (holder && !following.contains(holder)) return false;
  }
  setKey(node, key);
  for (Node* below : following) keyed_.remove(below->name);
  for (Node* below : following) {
    below->name = key + below->name.sliced(oldKey.size());
    keyed_.insert(below->name, below);
  }
  if (text != key) {
    node->more().text = text;
  } else if (node->extra) {
    node->extra->text.reset();
  }
  announceTexts(node);
  return true;
}

// A listed child stays listed when its new key is still its parent's key, "/" and a name.
void TreeModel::setKey(Node* node, const QString& key) {
  Node* parent = node->parent;
  if (node->keyed()) {
    keyed_.remove(node->name);
  } else {
    parent->extra->byName.remove(node->name);
    const QString prefix = keyOf(parent) + u'/';
    if (key.size() > prefix.size() && key.startsWith(prefix)) {
      node->name = key.sliced(prefix.size());
      parent->extra->byName.insert(node->name, node);
      return;
    }
  }
  node->naming = tree::Naming::WholeKey;
  node->name = key;
  keyed_.insert(key, node);
}

// Texts made from keys change below the node as well.
void TreeModel::announceTexts(const Node* node) {
  const QModelIndex index = indexOf(node);
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  if (node->childCount() == 0) return;
  emit dataChanged(indexOf(node->child(0)), indexOf(node->child(node->childCount() - 1)),
                   {Qt::DisplayRole, Qt::EditRole});
  for (const auto& child : node->extra->children)
    if (child->childCount() > 0) announceTexts(child.get());
}

void TreeModel::remove(Node* node) {
  takeRows(node->parent, node->row, node->row);
}

void TreeModel::removeChildren(Node* parent) {
  if (parent->childCount() > 0) takeRows(parent, 0, int(parent->childCount()) - 1);
}

void TreeModel::append(Node* parent, tree::Nodes nodes) {
  tree::Nodes& children = parent->more().children;
  const int first = static_cast<int>(children.size());
  beginInsertRows(indexOf(parent), first, first + static_cast<int>(nodes.size()) - 1);
  children.reserve(children.size() + nodes.size());
  byIndex_.reserve(byIndex_.size() + qsizetype(nodes.size()));
  for (std::unique_ptr<Node>& node : nodes) {
    node->parent = parent;
    node->row = static_cast<int>(children.size());
    node->index = ++lastIndex_;
    byIndex_.insert(node->index, node.get());
    children.push_back(std::move(node));
  }
  endInsertRows();
}

// The nodes of `order` first, in that order, then the other children as they were. What the
// view holds of a child moves with it.
void TreeModel::arrange(Node* parent, const QList<Node*>& order) {
  tree::Nodes& children = parent->extra->children;
  bool inOrder = true;
  for (qsizetype row = 0; inOrder && row < order.size(); ++row)
    inOrder = children[std::size_t(row)].get() == order[row];
  if (inOrder) return;
  const QModelIndex parentIndex = indexOf(parent);
  emit layoutAboutToBeChanged({parentIndex}, VerticalSortHint);
  QModelIndexList before;
  for (const QModelIndex& held : persistentIndexList())
    if (held.parent() == parentIndex) before.append(held);
  tree::Nodes arranged;
  arranged.reserve(children.size());
  for (Node* node : order) arranged.push_back(std::move(children[std::size_t(node->row)]));
  for (std::unique_ptr<Node>& other : children)
    if (other) arranged.push_back(std::move(other));
  children.swap(arranged);
  renumber(parent, 0);
  QModelIndexList after;
  for (const QModelIndex& held : std::as_const(before)) after.append(indexOf(nodeOf(held)));
  changePersistentIndexList(before, after);
  emit layoutChanged({parentIndex}, VerticalSortHint);
}

// The nodes are freed once the view has been told they are gone.
void TreeModel::takeRows(Node* parent, int first, int last) {
  tree::Extra& family = *parent->extra;
  tree::Nodes& children = family.children;
  beginRemoveRows(indexOf(parent), first, last);
  const auto begin = children.begin() + first;
  const auto end = children.begin() + last + 1;
  const tree::Nodes gone(std::make_move_iterator(begin), std::make_move_iterator(end));
  children.erase(begin, end);
  for (const std::unique_ptr<Node>& node : gone) {
    forget(*node);
    if (!node->keyed()) family.byName.remove(node->name);
  }
  if (children.empty()) {  // an emptied large folder lets go of its rows and names
    tree::Nodes().swap(children);
    family.byName = {};
  }
  renumber(parent, first);
  endRemoveRows();
}

void TreeModel::forget(const Node& node) {
  byIndex_.remove(node.index);
  if (node.keyed() && keyed_.value(node.name) == &node) keyed_.remove(node.name);
  if (node.extra)
    for (const std::unique_ptr<Node>& child : node.extra->children) forget(*child);
}

void TreeModel::renumber(Node* parent, int from) {
  for (qsizetype row = from; row < parent->childCount(); ++row)
    parent->child(row)->row = static_cast<int>(row);
}

}  // namespace toolkit
