// The tree view's model: owns the nodes, finds them by key and by index, and tells the view of
// every change, a folder's children at a time.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSet>

#include "platform/toolkit/tree_nodes.h"

namespace toolkit {

class TreeView;

class TreeModel final : public QAbstractItemModel {
 public:
  using Node = tree::Node;

  // Pictures and tooltips are asked of the view, which outlives the model.
  explicit TreeModel(const TreeView& view, QObject* parent);

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  bool hasChildren(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A drag of nodes carries their keys (platform/toolkit/drag_data.h).
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // The invisible parent of the top level.
  Node* root() { return &root_; }
  bool isRoot(const Node* node) const { return node == &root_; }
  // Null for an unknown or empty key, and for an index never given or of a node gone.
  Node* find(const QString& key) const;
  Node* at(int index) const { return byIndex_.value(index); }
  Node* nodeOf(const QModelIndex& index) const {
    return static_cast<Node*>(index.internalPointer());
  }
  QModelIndex indexOf(const Node* node) const;  // invalid for the root
  QString keyOf(const Node* node) const;
  // The name a node has in its folder: what a listing called it.
  QString nameOf(const Node* node) const;
  QString textOf(const Node* node) const;

  // A node with a key of its own at `row` of `parent`; the caller has checked the key is free.
  Node* add(Node* parent, int row, const QString& key, const QString& text, NodeKind kind);
  // Listed children join after the parent's last child, in one change, skipping names already
  // below the parent (or repeated). Returns the last that joined.
  Node* addChildren(Node* parent, tree::Nodes children);
  // The parent's children become the listed ones, in the listing's order. A child whose name is
  // listed stays, with its index, kind, subtree and folding, and takes the listed details; the
  // others go. Returns the last child.
  Node* refreshChildren(Node* parent, tree::Nodes listing);
  // False, changing nothing, when another node holds `key` or one of the keys that would follow.
  bool rename(Node* node, const QString& key, const QString& text);
  // Each takes the nodes' whole subtrees with them, in one change.
  void remove(Node* node);
  void removeChildren(Node* parent);
  void setKind(Node* node, NodeKind kind);
  void setToolTip(Node* node, const QString& text);

 private:
  Node* childNamed(const Node* parent, const QString& name) const;
  // Names below `parent` that nodes with keys of their own already take.
  QSet<QString> namesTakenBelow(const Node* parent) const;
  QVariant toolTipOf(const Node* node) const;
  void append(Node* parent, tree::Nodes nodes);
  void arrange(Node* parent, const QList<Node*>& order);
  void takeRows(Node* parent, int first, int last);
  void forget(const Node& node);
  void renumber(Node* parent, int from);
  void setKey(Node* node, const QString& key);
  QList<Node*> keyedBelow(const Node* node, const QString& prefix) const;
  void announceTexts(const Node* node);

  const TreeView& view_;
  Node root_;
  QHash<QString, Node*> keyed_;  // the nodes with a key of their own
  QHash<int, Node*> byIndex_;    // every node
  int lastIndex_ = 0;
};

}  // namespace toolkit
