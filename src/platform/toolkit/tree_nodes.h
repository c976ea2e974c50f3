// The tree's nodes as the view keeps them. A large folder's children lie side by side in one
// array and share their names and details with the listing, so opening tens of thousands of
// entries costs a few allocations rather than several per entry.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/tree_names.h"

namespace toolkit {

// What a file node can tell about its file; a negative size means there is nothing to tell.
struct NodeDetails {
  static constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();
  qint64 size = -1;
  qint64 modified = kNoDate;  // seconds since 1970, UTC
};

namespace tree {

struct Node;

// What only a few nodes need: children, a key of their own, a text other than the key, a tooltip.
struct Extra {
  QList<Node*> rows;
  NameIndex byName;            // the children added in bulk
  std::optional<QString> key;  // a node added on its own carries its whole key
  std::optional<QString> text;
  QString toolTip;
};

// A node added on its own names itself by its whole key. A child added in bulk names itself by
// its name alone: its key (and text) is its parent's key, "/" and the name, made when asked for.
struct Node {
  Node* parent = nullptr;         // the model's invisible root for the top level
  const QString* name = nullptr;  // in its batch's names, or its own key
  // Until the node joins a view, the caller's image key; then one of the model's shared keys.
  const QString* image = nullptr;
  std::unique_ptr<Extra> extra;
  int index = 0;  // 0 until the node joins the tree and once it has left
  // The row this node was last seen at: walking siblings with it costs nothing per step, where
  // searching the parent's children would make a walk over a large folder quadratic.
  mutable int rowHint = 0;

  bool keyed() const { return extra && extra->key; }
  qsizetype childCount() const { return extra ? extra->rows.size() : 0; }
  Extra& more() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
};

// Nodes given consecutive indexes, from the index of the first. Children added in bulk keep
// their listing's names and details here, shared with the listing rather than copied: the node
// at a place has the name and details at that place.
struct Batch {
  QStringList names;
  QList<NodeDetails> details;  // may be shorter than names: the rest have none
  std::vector<Node> nodes;
  qsizetype alive = 0;
};

}  // namespace tree
}  // namespace toolkit
