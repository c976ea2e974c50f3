// The tree view's model: owns the nodes, finds them by key and by index, and tells the view of
// every change.
#include "platform/toolkit/tree_model.h"

#include <QIcon>
#include <QSet>
#include <QVarLengthArray>
#include <utility>

#include "platform/toolkit/tree_view.h"

namespace toolkit {

TreeModel::TreeModel(const TreeView& view, QObject* parent)
    : QAbstractItemModel(parent), view_(view) {}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* above = parent.isValid() ? nodeOf(parent) : &root_;
  if (column != 0 || row < 0 || row >= above->childCount()) return {};
  Node* child = above->extra->rows[row];
  child->rowHint = row;
  return createIndex(row, 0, child);
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  const Node* node = nodeOf(child);
  return node ? indexOf(node->parent) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const Node* node = parent.isValid() ? nodeOf(parent) : &root_;
  return static_cast<int>(node->childCount());
}

int TreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = nodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return textOf(node);
    case Qt::DecorationRole: {
      const QIcon icon = view_.pictureFor(*node->image);
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::ToolTipRole:
      return toolTipOf(node);
    default:
      return {};
  }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// A file's details are formatted only when its tooltip is about to show, so a large folder
// formats nothing while it fills.
QVariant TreeModel::toolTipOf(const Node* node) const {
  const Batch& batch = batchOf(node);
  const qsizetype place = node - batch.nodes.data();
  if (place < batch.details.size() && batch.details[place].size >= 0)
    return view_.describe ? view_.describe(batch.details[place]) : QVariant();
  if (node->extra && !node->extra->toolTip.isEmpty()) return node->extra->toolTip;
  return {};
}

const TreeModel::Batch& TreeModel::batchOf(const Node* node) const {
  return std::prev(batches_.upper_bound(node->index))->second;
}

// A child added in bulk has no key of its own but its parent's and its name, and a name may
// itself hold a "/"; so every prefix ending before a "/" is tried as a node, each once.
TreeModel::Node* TreeModel::find(const QString& key) const {
  if (key.isEmpty()) return nullptr;
  if (Node* node = keyed_.value(key)) return node;
  QVarLengthArray<std::pair<qsizetype, Node*>, 16> prefixes;  // the prefixes found, by length
  for (qsizetype slash = key.indexOf(u'/');; slash = key.indexOf(u'/', slash + 1)) {
    const qsizetype end = slash < 0 ? key.size() : slash;
    Node* node = slash < 0 ? nullptr : keyed_.value(key.left(end));
    for (auto it = prefixes.crbegin(); !node && it != prefixes.crend(); ++it)
      node = childNamed(it->second, QStringView(key).sliced(it->first + 1, end - it->first - 1));
    if (slash < 0) return node;
    if (node) prefixes.append({end, node});
  }
}

TreeModel::Node* TreeModel::at(int index) const {
  auto batch = batches_.upper_bound(index);
  if (batch == batches_.begin()) return nullptr;
  --batch;
  const qsizetype offset = index - batch->first;
  const std::vector<Node>& nodes = batch->second.nodes;
  if (offset >= static_cast<qsizetype>(nodes.size()) || nodes[offset].index != index)
    return nullptr;
  return const_cast<Node*>(&nodes[offset]);
}

QModelIndex TreeModel::indexOf(const Node* node) const {
  if (!node || isRoot(node)) return {};
  return createIndex(rowOf(node), 0, const_cast<Node*>(node));
}

QString TreeModel::keyOf(const Node* node) const {
  if (node->keyed()) return *node->name;
  return keyOf(node->parent) + u'/' + *node->name;
}

QString TreeModel::textOf(const Node* node) const {
  if (node->extra && node->extra->text) return *node->extra->text;
  return keyOf(node);
}

// A stale hint is searched for from the first child: emptying a folder from its first child
// finds each one at once.
int TreeModel::rowOf(const Node* node) const {
  const QList<Node*>& rows = node->parent->extra->rows;
  if (node->rowHint >= rows.size() || rows[node->rowHint] != node)
    node->rowHint = static_cast<int>(rows.indexOf(node));
  return node->rowHint;
}

TreeModel::Node* TreeModel::childNamed(const Node* parent, QStringView name) const {
  return parent->extra ? parent->extra->byName.find(name) : nullptr;
}

QSet<QString> TreeModel::namesTakenBelow(const Node* parent) const {
  QSet<QString> taken;
  const QString prefix = keyOf(parent) + u'/';
  for (auto it = keyed_.cbegin(); it != keyed_.cend(); ++it)
    if (it.key().startsWith(prefix)) taken.insert(it.key().sliced(prefix.size()));
  return taken;
}

const QString* TreeModel::shared(const QString& image) {
  return &*images_.insert(image).first;
}

TreeModel::Node* TreeModel::store(int firstIndex, Batch batch) {
  Node* first = batch.nodes.data();
  count_ += static_cast<int>(batch.alive);
  // Moving the batch moves the blocks, not what is in them: nodes, names and details stay put.
  batches_.emplace(firstIndex, std::move(batch));
  return first;
}

TreeModel::Node* TreeModel::add(Node* parent, int row, const QString& key, const QString& text,
                                const QString& image) {
  Batch one;
  Node& node = one.nodes.emplace_back();
  Extra& extra = node.more();
  extra.key = key;
  if (text != key) extra.text = text;
  node.name = &*extra.key;
  node.parent = parent;
  node.image = shared(image);
  node.index = ++lastIndex_;
  node.rowHint = row;
  one.alive = 1;
  beginInsertRows(indexOf(parent), row, row);
  Node* placed = store(node.index, std::move(one));
  parent->more().rows.insert(row, placed);
  if (!key.isEmpty()) keyed_.insert(key, placed);
  endInsertRows();
  return placed;
}

// Every child takes the index of its place, so that its index finds its name and details; a
// child left out leaves its index unused.
TreeModel::Node* TreeModel::addChildren(Node* parent, Batch children) {
  const QSet<QString> taken = namesTakenBelow(parent);
  Extra& family = parent->more();
  std::vector<Node>& nodes = children.nodes;
  family.byName.reserve(family.byName.size() + nodes.size());
  const int firstIndex = lastIndex_ + 1;
  const int firstRow = static_cast<int>(family.rows.size());
  const QString* given = nullptr;  // a listing's children share a few image keys
  const QString* image = nullptr;
  Node* last = nullptr;
  for (std::size_t place = 0; place < nodes.size(); ++place) {
    Node& child = nodes[place];
    if (child.name->isEmpty() || taken.contains(*child.name)) continue;
    if (!family.byName.insert(&child)) continue;
    last = &child;
    if (child.image != given) image = shared(*(given = child.image));
    child.image = image;
    child.parent = parent;
    child.index = firstIndex + static_cast<int>(place);
    child.rowHint = firstRow + static_cast<int>(children.alive++);
  }
  lastIndex_ += static_cast<int>(nodes.size());
  if (!last) return nullptr;
  const int lastRow = firstRow + static_cast<int>(children.alive) - 1;
  beginInsertRows(indexOf(parent), firstRow, lastRow);
  family.rows.reserve(lastRow + 1);
  for (Node& child : nodes)
    if (child.index != 0) family.rows.append(&child);
  store(firstIndex, std::move(children));
  endInsertRows();
  return last;
}

void TreeModel::remove(Node* node) {
  Extra& family = *node->parent->extra;
  const int row = rowOf(node);
  beginRemoveRows(indexOf(node->parent), row, row);
  family.rows.remove(row);
  if (!node->keyed()) family.byName.remove(node);
  if (family.rows.isEmpty()) family.rows = {};  // an emptied large folder lets go of its rows
  forget(node);
  endRemoveRows();
}

// Every node of the subtree is let go of before any batch is freed: freeing a batch frees its
// nodes, which may still be waiting in the list. A node gone from a batch that stays lets go of
// its children's rows and names at once.
void TreeModel::forget(Node* node) {
  QVarLengthArray<Node*, 64> pending{node};
  QVarLengthArray<int, 64> indexes;
  while (!pending.isEmpty()) {
    Node* gone = pending.back();
    pending.pop_back();
    if (gone->keyed()) {
      keyed_.remove(*gone->name);
      gone->name = nullptr;  // it was in the extra
    }
    if (gone->extra) pending.append(gone->extra->rows.constData(), gone->extra->rows.size());
    gone->extra.reset();
    indexes.append(std::exchange(gone->index, 0));
  }
  count_ -= static_cast<int>(indexes.size());
  for (const int index : indexes) {
    auto batch = std::prev(batches_.upper_bound(index));
    if (--batch->second.alive == 0) batches_.erase(batch);
  }
}

void TreeModel::clear() {
  beginResetModel();
  root_.extra.reset();
  batches_.clear();
  keyed_.clear();
  count_ = 0;
  endResetModel();
}

void TreeModel::setImage(Node* node, const QString& image) {
  node->image = shared(image);
  const QModelIndex index = indexOf(node);
  emit dataChanged(index, index, {Qt::DecorationRole});
}

void TreeModel::setToolTip(Node* node, const QString& text) {
  node->more().toolTip = text;
  const QModelIndex index = indexOf(node);
  emit dataChanged(index, index, {Qt::ToolTipRole});
}

}  // namespace toolkit
