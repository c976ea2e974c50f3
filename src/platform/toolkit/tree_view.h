// The tree view: nodes found by a unique key, light node handles, styles and the double-click.
#pragma once

#include <QHash>
#include <QRect>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <limits>
#include <set>

namespace toolkit {

class ImageList;
class TreeView;

// Where a new node goes, relative to an existing one.
enum class Relationship {
  First = 0,     // before all siblings of the relative (or first at the top level)
  Last = 1,      // after all siblings of the relative
  Next = 2,      // right after the relative
  Previous = 3,  // right before the relative
  Child = 4      // last child of the relative
};

// A handle to a node, copied freely, valid for the life of its view. It turns null once its
// node leaves the tree, so a handle kept across a removal never reaches freed memory.
// What a file node can tell about its file; a negative size means there is nothing to tell.
struct NodeDetails {
  static constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();
  qint64 size = -1;
  qint64 modified = kNoDate;  // seconds since 1970, UTC
};

class TreeNode {
 public:
  TreeNode() = default;

  bool isNull() const { return item() == nullptr; }
  explicit operator bool() const { return !isNull(); }

  // Key, text and image are empty for a null handle.
  QString key() const;
  QString text() const;
  QString image() const;
  // Also changes the picture shown.
  void setImage(const QString& imageKey);

  TreeNode parent() const;  // null at the top level
  TreeNode child() const;   // first child
  TreeNode next() const;    // next sibling

  // A number that names this node alone for as long as it lives: removing other nodes does not
  // change it. 0 for a null handle.
  int index() const;

  bool expanded() const;
  // Expands every ancestor and scrolls the view so the node shows.
  void ensureVisible();

  // The Qt item behind the node, for geometry (visualItemRect); null for a null handle.
  QTreeWidgetItem* item() const;

  // Same node, or both null.
  bool operator==(const TreeNode& other) const { return item() == other.item(); }

 private:
  friend class TreeView;
  TreeNode(TreeView* view, QTreeWidgetItem* item, int index)
      : view_(view), item_(item), index_(index) {}

  TreeView* view_ = nullptr;
  QTreeWidgetItem* item_ = nullptr;
  int index_ = 0;
};

// Children built for TreeView::addChildren without touching any view, so that a large listing
// can be made into nodes on another thread. What the view does not take is freed with this.
class PreparedChildren {
 public:
  PreparedChildren() = default;
  PreparedChildren(PreparedChildren&& other) noexcept;
  PreparedChildren& operator=(PreparedChildren&& other) noexcept;
  ~PreparedChildren();

  void reserve(qsizetype count) { items_.reserve(count); }
  // A child with its key as its text. `imageKey` must live until the view has taken the child.
  void add(const QString& key, const QString& imageKey, const NodeDetails& details = {});
  qsizetype size() const { return items_.size(); }

 private:
  friend class TreeView;
  QList<QTreeWidgetItem*> items_;
};

// One column of nodes without header. Change nodes only through add/remove/removeAt/clear:
// those keep the key and index tables in step with the items.
class TreeView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TreeView(QWidget* parent = nullptr);
  ~TreeView() override;

  // Adds children, each with its key as its text, after the last child of the node keyed
  // `parentKey`, in one model change: a folder of many thousand entries fills at once. Keys
  // already in the tree (or repeated) are skipped. Returns the last child added.
  // `details`, when given, holds one entry per key: a node with details shows them as its
  // tooltip, through `describe`.
  TreeNode addChildren(const QString& parentKey, const QStringList& keys,
                       const QStringList& imageKeys, const QList<NodeDetails>& details = {});
  TreeNode addChildren(const QString& parentKey, PreparedChildren children);
  // Adds a node and returns it. An empty relative means the top level, where First puts the
  // node before all others and any other relationship after them. Adds nothing and returns a
  // null node when the key is already in the tree or no node has the relative's key. An empty
  // key makes a node that only its handle or index can reach.
  TreeNode add(const QString& relative, Relationship relationship, const QString& key,
               const QString& text, const QString& imageKey);

  // Each takes the node's whole subtree with it; an unknown key or index does nothing.
  // A removal that takes the selected node selects the removed node's parent instead.
  void remove(const QString& key);
  void removeAt(int index);
  void clear();

  TreeNode node(const QString& key) const;
  TreeNode nodeAt(int index) const;
  TreeNode firstNode() const;  // the first top-level node
  TreeNode selectedItem() const;
  // Selects the node and makes it current; a null node clears the selection.
  void select(const TreeNode& node);
  int nodeCount() const;

  // Pictures for the nodes' image keys; the list is not owned and must outlive its use here.
  // Pictures are shown at the list's picture size.
  void setImageList(ImageList* images);
  ImageList* imageList() const { return images_; }

  // Styles as a sum: 1 pictures, 2 plus/minus buttons, 4 tree lines (so 5 is lines and
  // pictures without buttons, 7 everything; 7 until set). Without buttons the user cannot fold
  // or unfold a node by clicking beside it; code still can. A double-click never folds.
  using QTreeWidget::setStyle;
  void setStyle(int style);
  int treeStyle() const { return style_; }

  // Raised by every left double-click on the view, on a node or not; a double-click on a node
  // has selected that node first, while a click on blank space keeps the selection, as in the
  // classic tree control. The handler may add and remove nodes.
  std::function<void()> onDblClick;

  // The tooltip text of a node's details; asked only when a tooltip is about to show, so a
  // large folder formats nothing while it fills.
  std::function<QString(const NodeDetails&)> describe;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  friend class TreeNode;
  friend class PreparedChildren;
  class Item;

  TreeNode handle(QTreeWidgetItem* item) const;
  // A new item, registered under its key and index, not yet in the tree.
  QTreeWidgetItem* makeItem(const QString& key, const QString& text, const QString& imageKey,
                            int row);
  Item* liveItem(QTreeWidgetItem* item, int index) const;
  QTreeWidgetItem* parentOrRoot(QTreeWidgetItem* item) const;
  int rowOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* nextSibling(QTreeWidgetItem* item) const;
  bool placeFor(const QString& relative, Relationship relationship, QTreeWidgetItem** parent,
                int* row) const;
  void removeItem(QTreeWidgetItem* item);
  void forgetSubtree(QTreeWidgetItem* item);
  void moveSelectionOutOf(QTreeWidgetItem* item);
  // The view's own copy of an image key, for nodes to point to.
  const QString* shared(const QString& imageKey);
  QIcon pictureFor(const QString& imageKey) const;
  void drawConnector(QPainter* painter, const QRect& column, const QModelIndex& index) const;
  void drawButton(QPainter* painter, QPoint centre, bool expanded) const;

  QHash<QString, QTreeWidgetItem*> itemsByKey_;
  QHash<int, QTreeWidgetItem*> itemsByIndex_;
  // Every image key a node has had: few (the image list's), and never dropped, as items and
  // handles point to them.
  std::set<QString> imageKeys_;
  int lastIndex_ = 0;
  ImageList* images_ = nullptr;
  int style_ = 0;
};

}  // namespace toolkit
