// The tree view's model: what the view asks of it, and finding nodes by key.
#include "platform/toolkit/tree_model.h"

#include <QIcon>
#include <QVarLengthArray>
#include <utility>

#include "platform/toolkit/drag_data.h"
#include "platform/toolkit/tree_view.h"

namespace toolkit {

TreeModel::TreeModel(const TreeView& view, QObject* parent)
    : QAbstractItemModel(parent), view_(view) {}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* above = parent.isValid() ? nodeOf(parent) : &root_;
  if (column != 0 || row < 0 || row >= above->childCount()) return {};
  return createIndex(row, 0, above->child(row));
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
      const QIcon icon = view_.pictureFor(pictureKey(node->kind));
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::ToolTipRole:
      return toolTipOf(node);
    default:
      return {};
  }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  // Dragging takes effect only where the view allows it.
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                         : Qt::NoItemFlags;
}

QStringList TreeModel::mimeTypes() const {
  return {QString::fromLatin1(kTreeKeysFormat)};
}

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
  QStringList keys;
  for (const QModelIndex& index : indexes) {
    if (const Node* node = nodeOf(index)) keys << keyOf(node);
  }
  auto* data = new QMimeData;
  setTreeKeys(*data, keys);
  return data;
}

// A file's details are formatted only when its tooltip is about to show, so a large folder
// formats nothing while it fills.
QVariant TreeModel::toolTipOf(const Node* node) const {
  if (node->details.size >= 0)
    return view_.describe ? view_.describe(nameOf(node), node->details) : QVariant();
  if (node->extra && !node->extra->toolTip.isEmpty()) return node->extra->toolTip;
  return {};
}

// A listed child has no key of its own but its parent's and its name, and a name may itself
// hold a "/"; so every prefix ending before a "/" is tried as a node, each once.
TreeModel::Node* TreeModel::find(const QString& key) const {
  if (key.isEmpty()) return nullptr;
  if (Node* node = keyed_.value(key)) return node;
  QVarLengthArray<std::pair<qsizetype, Node*>, 16> prefixes;  // the prefixes found, by length
  for (qsizetype slash = key.indexOf(u'/');; slash = key.indexOf(u'/', slash + 1)) {
    const qsizetype end = slash < 0 ? key.size() : slash;
    Node* node = slash < 0 ? nullptr : keyed_.value(key.left(end));
    for (auto it = prefixes.crbegin(); !node && it != prefixes.crend(); ++it)
      node = childNamed(it->second, key.sliced(it->first + 1, end - it->first - 1));
    if (slash < 0) return node;
    if (node) prefixes.append({end, node});
  }
}

QModelIndex TreeModel::indexOf(const Node* node) const {
  if (!node || isRoot(node)) return {};
  return createIndex(node->row, 0, const_cast<Node*>(node));
}

QString TreeModel::keyOf(const Node* node) const {
  if (node->keyed()) return node->name;
  return keyOf(node->parent) + u'/' + node->name;
}

// A node on its own is named by its whole key; one below its parent's key, by the rest.
QString TreeModel::nameOf(const Node* node) const {
  if (!node->keyed()) return node->name;
  const QString prefix = isRoot(node->parent) ? QString() : keyOf(node->parent) + u'/';
  return !prefix.isEmpty() && node->name.startsWith(prefix) ? node->name.sliced(prefix.size())
                                                            : node->name;
}

QString TreeModel::textOf(const Node* node) const {
  if (node->extra && node->extra->text) return *node->extra->text;
  return keyOf(node);
}

TreeModel::Node* TreeModel::childNamed(const Node* parent, const QString& name) const {
  return parent->extra ? parent->extra->byName.value(name) : nullptr;
}

QSet<QString> TreeModel::namesTakenBelow(const Node* parent) const {
  QSet<QString> taken;
  const QString prefix = keyOf(parent) + u'/';
  for (auto it = keyed_.cbegin(); it != keyed_.cend(); ++it)
    if (it.key().startsWith(prefix)) taken.insert(it.key().sliced(prefix.size()));
  return taken;
}

// The nodes below `node` with keys of their own that start with `prefix`: they are named after
// it, so they follow when it is renamed.
QList<TreeModel::Node*> TreeModel::keyedBelow(const Node* node, const QString& prefix) const {
  QList<Node*> found;
  if (!node->extra) return found;
  for (const auto& child : node->extra->children) {
    if (child->keyed() && child->name.startsWith(prefix)) found.append(child.get());
    found.append(keyedBelow(child.get(), prefix));
  }
  return found;
}

void TreeModel::setKind(Node* node, NodeKind kind) {
  node->kind = kind;
  const QModelIndex index = indexOf(node);
  emit dataChanged(index, index, {Qt::DecorationRole});
}

void TreeModel::setToolTip(Node* node, const QString& text) {
  node->more().toolTip = text;
  const QModelIndex index = indexOf(node);
  emit dataChanged(index, index, {Qt::ToolTipRole});
}

}  // namespace toolkit
