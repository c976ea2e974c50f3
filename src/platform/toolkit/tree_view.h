// The tree view: nodes found by a unique key, light node handles, styles and the double-click.
#pragma once

#include <QString>
#include <QStringList>
#include <QTreeView>
#include <functional>

#include "platform/toolkit/tree_nodes.h"

namespace toolkit {

class ImageList;
class InPlaceEditor;
class TreeModel;
class TreeView;

// Where a new node goes, relative to an existing one (the classic control's numbers).
enum class Relationship {
  First = 0,  // before all siblings of the relative (or first at the top level)
  Child = 4   // last child of the relative (or last at the top level)
};

// What a tree draws beside each node's text; a style combines them (the classic control's
// style is their sum).
enum class TreeStyle {
  Pictures = 1,
  PlusMinus = 2,  // the buttons that fold and unfold a node
  Lines = 4
};
Q_DECLARE_FLAGS(TreeStyles, TreeStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TreeStyles)

// A handle to a node, copied freely, valid for the life of its view. It turns null once its
// node leaves the tree, so a handle kept across a removal never reaches freed memory.
class TreeNode {
 public:
  TreeNode() = default;

  bool isNull() const { return node() == nullptr; }
  explicit operator bool() const { return !isNull(); }

  // Text, image and tooltip are empty for a null handle.
  QString text() const;
  // File for a null handle, which holds nothing.
  NodeKind kind() const;
  // Also changes the picture shown.
  void setKind(NodeKind kind);
  // The key of the picture shown, which the kind gives.
  QString image() const;
  // A file's details, when it has them, show instead.
  QString toolTip() const;
  void setToolTip(const QString& text);
  // The file's size and date as listed; none (a negative size) for a null handle.
  NodeDetails details() const;

  TreeNode parent() const;  // null at the top level
  TreeNode child() const;   // first child
  TreeNode next() const;    // next sibling

  // A number that names this node alone for as long as it lives: removing other nodes does not
  // change it, and it is never given again. 0 for a null handle.
  int index() const;

  // Expands every ancestor and scrolls the view so the node shows.
  void ensureVisible();

  // Same node, or both null.
  bool operator==(const TreeNode& other) const { return node() == other.node(); }

 private:
  friend class TreeView;
  TreeNode(TreeView* view, int index) : view_(view), index_(index) {}
  tree::Node* node() const;

  TreeView* view_ = nullptr;
  int index_ = 0;
};

// Children built for TreeView::addChildren or refreshChildren without touching any view, so that
// a large listing can be made into nodes on another thread. What the view does not take is freed
// with this.
class PreparedChildren {
 public:
  PreparedChildren() = default;
  // Children named by `names`, each with the details at its place in `details` where there are
  // any. The nodes share the names' strings rather than copy them.
  explicit PreparedChildren(const QStringList& names, const QList<NodeDetails>& details = {});
  // Makes the next of the names a child of that kind. Each child's key and text will be its
  // parent's key, "/" and its name. Names never made a child stay out.
  void add(NodeKind kind);
  qsizetype size() const { return static_cast<qsizetype>(nodes_.size()); }

 private:
  friend class TreeView;
  QStringList names_;
  QList<NodeDetails> details_;
  tree::Nodes nodes_;
};

// One column of nodes without header, over a model of its own rather than Qt's item widgets, so
// that a folder of tens of thousands of entries costs one small record per entry.
class TreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TreeView(QWidget* parent = nullptr);
  ~TreeView() override;

  // Adds children after the last child of the node keyed `parentKey`, in one model change: a
  // folder of many thousand entries fills at once. Each child's key and text is the parent's key,
  // "/" and its name. Empty names, names already below the parent and repeated names are
  // skipped. Returns the last child added. A node with details shows them as its tooltip,
  // through `describe`.
  TreeNode addChildren(const QString& parentKey, PreparedChildren children);
  // Makes the children of the node keyed `parentKey` those of a new listing, in its order,
  // skipping names as addChildren does. A child whose name is still listed stays as it is, with
  // its picture, its subtree and its folding, and shows the new details; the others go with
  // their subtrees; the new ones join. Returns the last child.
  TreeNode refreshChildren(const QString& parentKey, PreparedChildren children);
  // Adds a node and returns it. An empty relative means the top level. Adds nothing and returns
  // a null node when the key is already in the tree or no node has the relative's key. An empty
  // key makes a node that only its handle or index can reach.
  TreeNode add(const QString& relative, Relationship relationship, const QString& key,
               const QString& text, NodeKind kind);
  // The node keyed `key` takes `newKey` and `newText`; the keys below it follow, and so do their
  // texts where they are their keys. It keeps its place, its subtree and its folding. False,
  // changing nothing, when no node has `key`, `newKey` is empty or another node has it.
  bool rename(const QString& key, const QString& newKey, const QString& newText);

  // Each takes the node's whole subtree with it, in one model change; an unknown key or index
  // does nothing. A removal that takes the selected node selects the removed node's parent
  // instead.
  void remove(const QString& key);
  void removeAt(int index);
  // Takes all the node's children with their subtrees, in one model change.
  void removeChildren(const TreeNode& node);

  TreeNode node(const QString& key) const;
  TreeNode selectedItem() const;
  // Every selected node, in the tree's order from the top down; where the view lets the user
  // select several (setSelectionMode), there may be more than one.
  QList<TreeNode> selectedItems() const;
  // The node drawn at a point of the viewport; null over blank space.
  TreeNode nodeAtPoint(const QPoint& point) const;
  // Selects the node and makes it current; a null node clears the selection.
  void select(const TreeNode& node);
  // Opens a line editor over the node's text, holding `text` rather than the node's own (a
  // node's text is its whole path, and a rename changes only its name); null for a null node.
  InPlaceEditor* editText(const TreeNode& node, const QString& text);

  // Pictures for the nodes' kinds, by pictureKey; the list is not owned and must outlive its use
  // here. Pictures are shown at the list's picture size.
  void setImageList(ImageList* images);
  ImageList* imageList() const { return images_; }

  // Everything until set. Without the plus/minus buttons the user cannot fold or unfold a node
  // by clicking beside it; code still can. A double-click never folds.
  void setTreeStyle(TreeStyles style);
  TreeStyles treeStyle() const { return style_; }

  // The tooltip text of a node with details, given its name (as listed, not its path) and its
  // details; asked only when a tooltip is about to show, so a large folder formats nothing while
  // it fills.
  std::function<QString(const QString& name, const NodeDetails&)> describe;

 signals:
  // Raised by every left double-click on the view, on a node or not; a double-click on a node
  // has selected that node first, while a click on blank space keeps the selection, as in the
  // classic tree control. The handler may add and remove nodes.
  void leftDoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  friend class TreeNode;
  friend class TreeModel;

  TreeNode handle(const tree::Node* node) const;
  bool placeFor(const QString& relative, Relationship relationship, tree::Node** parent,
                int* row) const;
  void leaveRowsAboutToGo(const QModelIndex& parent, int first, int last);
  QIcon pictureFor(const QString& imageKey) const;
  void drawConnector(QPainter* painter, const QRect& column, const QModelIndex& index) const;
  void drawButton(QPainter* painter, QPoint centre, bool expanded) const;

  TreeModel* model_;  // a child of the view, so it outlives the view's own teardown
  ImageList* images_ = nullptr;
  TreeStyles style_;
};

}  // namespace toolkit
