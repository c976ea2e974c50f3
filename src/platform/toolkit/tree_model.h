// The tree view's model: owns the nodes, finds them by key and by index, and tells the view of
// every change.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <map>
#include <set>
#include <vector>

#include "platform/toolkit/tree_nodes.h"

namespace toolkit {

class TreeView;

class TreeModel final : public QAbstractItemModel {
 public:
  using Node = tree::Node;
  using Extra = tree::Extra;
  using Batch = tree::Batch;

  // Pictures and tooltips are asked of the view, which outlives the model.
  explicit TreeModel(const TreeView& view, QObject* parent);

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  bool hasChildren(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The invisible parent of the top level.
  Node* root() { return &root_; }
  bool isRoot(const Node* node) const { return node == &root_; }
  // Null for an unknown or empty key, and for an index never given or of a node gone.
  Node* find(const QString& key) const;
  Node* at(int index) const;
  Node* nodeOf(const QModelIndex& index) const {
    return static_cast<Node*>(index.internalPointer());
  }
  QModelIndex indexOf(const Node* node) const;  // invalid for the root
  QString keyOf(const Node* node) const;
  QString textOf(const Node* node) const;
  int rowOf(const Node* node) const;
  int count() const { return count_; }

  // A node with a key of its own at `row` of `parent`; the caller has checked the key is free.
  Node* add(Node* parent, int row, const QString& key, const QString& text, const QString& image);
  // Children made elsewhere join after the parent's last child, in one change, skipping names
  // already below the parent (or repeated). Returns the last that joined.
  Node* addChildren(Node* parent, Batch children);
  // Takes the node's whole subtree with it.
  void remove(Node* node);
  void clear();
  void setImage(Node* node, const QString& image);
  void setToolTip(Node* node, const QString& text);

 private:
  Node* childNamed(const Node* parent, QStringView name) const;
  // Names below `parent` that nodes with keys of their own already take.
  QSet<QString> namesTakenBelow(const Node* parent) const;
  const QString* shared(const QString& image);
  QVariant toolTipOf(const Node* node) const;
  const Batch& batchOf(const Node* node) const;
  void forget(Node* node);
  Node* store(int firstIndex, Batch batch);

  const TreeView& view_;
  Node root_;
  std::map<int, Batch> batches_;  // by the index of their first node, freed when its last leaves
  QHash<QString, Node*> keyed_;   // the nodes with a key of their own
  // Every image key a node has had: few (the image list's), and never dropped, as nodes point to
  // them.
  std::set<QString> images_;
  int lastIndex_ = 0;
  int count_ = 0;
};

}  // namespace toolkit
