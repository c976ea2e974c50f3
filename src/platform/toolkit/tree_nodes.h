// The tree's nodes as the view's model keeps them: each node owns its children.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace toolkit {

// What a file node can tell about its file; a negative size means there is nothing to tell.
struct NodeDetails {
  static constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();
  qint64 size = -1;
  qint64 modified = kNoDate;  // seconds since 1970, UTC
};

// What a node stands for. Its picture follows from it alone (pictureKey).
enum class NodeKind : std::uint8_t {
  Root,        // the server's login folder, at the top
  Folder,      // a folder whose entries are not shown
  OpenFolder,  // a folder whose entries are shown below it
  File,
  Link  // a link not opened yet: opening it makes it a folder or a file
};

// The one answer to "is it a folder": the root, or a folder shown open or not. A link is
// neither a folder nor a file until it is opened.
constexpr bool isFolder(NodeKind kind) {
  return kind == NodeKind::Root || kind == NodeKind::Folder || kind == NodeKind::OpenFolder;
}

// Not listed yet: opening it lists it (a link first learns where it leads).
constexpr bool isUnlisted(NodeKind kind) {
  return kind == NodeKind::Folder || kind == NodeKind::Link;
}

// Its entries are shown below it: the root always is, once connected.
constexpr bool showsEntries(NodeKind kind) {
  return kind == NodeKind::Root || kind == NodeKind::OpenFolder;
}

// The key of the kind's picture in the tree's image list, which is also the name of the
// picture's file: "root", "closed", "open", "leaf" and "link".
const QString& pictureKey(NodeKind kind);

namespace tree {

struct Node;

// How a node's name makes its key.
enum class Naming {
  InParent,  // the parent's key, "/" and the name: a listing's entries, made into keys on demand
  WholeKey   // the name is the whole key: a node added on its own
};

// What only folders and a few nodes need: children, a text other than the key, a tooltip.
struct Extra {
  std::vector<std::unique_ptr<Node>> children;  // in their rows' order
  // The children named in their parent, by name: a large folder's keys are never built whole.
  QHash<QString, Node*> byName;
  std::optional<QString> text;
  QString toolTip;
};

// The name and details are copies of the listing's, which share its strings rather than
// allocate: a listing of tens of thousands of entries costs one small record per entry.
struct Node {
  Node* parent = nullptr;  // the model's invisible root for the top level
  QString name;
  Naming naming = Naming::InParent;
  NodeKind kind = NodeKind::File;
  NodeDetails details;
  int index = 0;  // names this node alone while it lives; 0 until it joins the tree
  int row = 0;    // its place among its parent's children, kept current
  std::unique_ptr<Extra> extra;

  bool keyed() const { return naming == Naming::WholeKey; }
  qsizetype childCount() const { return extra ? qsizetype(extra->children.size()) : 0; }
  Node* child(qsizetype row) const { return extra->children[std::size_t(row)].get(); }
  Extra& more() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
};

using Nodes = std::vector<std::unique_ptr<Node>>;

}  // namespace tree
}  // namespace toolkit
