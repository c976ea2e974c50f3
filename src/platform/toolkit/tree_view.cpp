// The tree view: nodes found by a unique key, light node handles, styles and the double-click.
#include "platform/toolkit/tree_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <utility>

#include "platform/toolkit/image_list.h"
#include "platform/toolkit/in_place_editor.h"
#include "platform/toolkit/tree_model.h"

namespace toolkit {

namespace {

bool hasNextSibling(const QModelIndex& index) {
  return index.row() + 1 < index.model()->rowCount(index.parent());
}

}  // namespace

const QString& pictureKey(NodeKind kind) {
  // In the order of NodeKind.
  static const std::array<QString, 5> keys = {QStringLiteral("root"), QStringLiteral("closed"),
                                              QStringLiteral("open"), QStringLiteral("leaf"),
                                              QStringLiteral("link")};
  return keys.at(static_cast<std::size_t>(kind));
}

// --- PreparedChildren ---

PreparedChildren::PreparedChildren(const QStringList& names, const QList<NodeDetails>& details)
    : names_(names), details_(details) {
  nodes_.reserve(static_cast<std::size_t>(names.size()));
}

void PreparedChildren::add(NodeKind kind) {
  const qsizetype place = size();
  if (place >= names_.size()) return;
  tree::Node& node = *nodes_.emplace_back(std::make_unique<tree::Node>());
  node.name = names_.at(place);
  node.kind = kind;
  if (place < details_.size()) node.details = details_.at(place);
}

// --- TreeNode ---

tree::Node* TreeNode::node() const {
  return view_ ? view_->model_->at(index_) : nullptr;
}

QString TreeNode::text() const {
  const tree::Node* found = node();
  return found ? view_->model_->textOf(found) : QString();
}

NodeKind TreeNode::kind() const {
  const tree::Node* found = node();
  return found ? found->kind : NodeKind::File;
}

void TreeNode::setKind(NodeKind kind) {
  if (tree::Node* found = node()) view_->model_->setKind(found, kind);
}

QString TreeNode::image() const {
  const tree::Node* found = node();
  return found ? pictureKey(found->kind) : QString();
}

QString TreeNode::toolTip() const {
  const tree::Node* found = node();
  return found ? view_->model_->data(view_->model_->indexOf(found), Qt::ToolTipRole).toString()
               : QString();
}

NodeDetails TreeNode::details() const {
  const tree::Node* found = node();
  return found ? found->details : NodeDetails{};
}

void TreeNode::setToolTip(const QString& text) {
  if (tree::Node* found = node()) view_->model_->setToolTip(found, text);
}

TreeNode TreeNode::parent() const {
  const tree::Node* found = node();
  return found && !view_->model_->isRoot(found->parent) ? view_->handle(found->parent) : TreeNode();
}

TreeNode TreeNode::child() const {
  const tree::Node* found = node();
  return found && found->childCount() > 0 ? view_->handle(found->child(0)) : TreeNode();
}

TreeNode TreeNode::next() const {
  const tree::Node* found = node();
  if (!found) return {};
  const tree::Node* parent = found->parent;
  return found->row + 1 < parent->childCount() ? view_->handle(parent->child(found->row + 1))
                                               : TreeNode();
}

int TreeNode::index() const {
  return node() ? index_ : 0;
}

void TreeNode::ensureVisible() {
  const tree::Node* found = node();
  if (!found) return;
  // From the inside out: folded ancestors only record the wish, and the outermost one lays the
  // rows out once.
  const TreeModel& model = *view_->model_;
  for (const tree::Node* up = found->parent; !model.isRoot(up); up = up->parent)
    view_->expand(model.indexOf(up));
  view_->scrollTo(model.indexOf(found));
}

// --- TreeView ---

TreeView::TreeView(QWidget* parent) : QTreeView(parent), model_(new TreeModel(*this, this)) {
  // Before the view's own handlers, which would first move the current node to a sibling.
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TreeView::leaveRowsAboutToGo);
  setModel(model_);
  setHeaderHidden(true);
  // Top-level nodes stand without lines or buttons; nodes below them carry both, as drawn by
  // drawBranches.
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(false);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  // A node's text is its whole path, whose start is alike for every node of a folder: a narrow
  // tree shows each path's end, where the name is, and cuts the start.
  header()->setStretchLastSection(true);
  setTextElideMode(Qt::ElideLeft);
  setTreeStyle({TreeStyle::Pictures, TreeStyle::PlusMinus, TreeStyle::Lines});
}

// The model asks the view for pictures while it lives; nothing draws once the view goes.
TreeView::~TreeView() {
  images_ = nullptr;
}

TreeNode TreeView::add(const QString& relative, Relationship relationship, const QString& key,
                       const QString& text, NodeKind kind) {
  if (!key.isEmpty() && model_->find(key)) return {};
  tree::Node* parent = nullptr;
  int row = 0;
  if (!placeFor(relative, relationship, &parent, &row)) return {};
  return handle(model_->add(parent, row, key, text, kind));
}

// Only placing the children happens here, in one model change; they were made before.
TreeNode TreeView::addChildren(const QString& parentKey, PreparedChildren children) {
  tree::Node* parent = model_->find(parentKey);
  return parent ? handle(model_->addChildren(parent, std::move(children.nodes_))) : TreeNode();
}

TreeNode TreeView::refreshChildren(const QString& parentKey, PreparedChildren children) {
  tree::Node* parent = model_->find(parentKey);
  return parent ? handle(model_->refreshChildren(parent, std::move(children.nodes_))) : TreeNode();
}

bool TreeView::rename(const QString& key, const QString& newKey, const QString& newText) {
  tree::Node* node = model_->find(key);
  return node && model_->rename(node, newKey, newText);
}

bool TreeView::placeFor(const QString& relative, Relationship relationship, tree::Node** parent,
                        int* row) const {
  if (relative.isEmpty()) {
    *parent = model_->root();
    *row = relationship == Relationship::First ? 0 : static_cast<int>((*parent)->childCount());
    return true;
  }
  tree::Node* anchor = model_->find(relative);
  if (!anchor) return false;
  *parent = relationship == Relationship::Child ? anchor : anchor->parent;
  *row = relationship == Relationship::First ? 0 : static_cast<int>((*parent)->childCount());
  return true;
}

void TreeView::remove(const QString& key) {
  if (tree::Node* node = model_->find(key)) model_->remove(node);
}

void TreeView::removeAt(int index) {
  if (tree::Node* node = model_->at(index)) model_->remove(node);
}

void TreeView::removeChildren(const TreeNode& node) {
  if (tree::Node* found = node.view_ == this ? node.node() : nullptr) model_->removeChildren(found);
}

// Left to itself Qt would make a sibling of the rows current, or nothing; the folder the user
// worked in stays selected instead, and the transfers act on it.
void TreeView::leaveRowsAboutToGo(const QModelIndex& parent, int first, int last) {
  for (QModelIndex up = currentIndex(); up.isValid(); up = up.parent()) {
    if (up.parent() != parent) continue;
    if (up.row() < first || up.row() > last) return;
    setCurrentIndex(parent);
    if (!parent.isValid()) clearSelection();
    return;
  }
}

TreeNode TreeView::node(const QString& key) const {
  return handle(model_->find(key));
}

TreeNode TreeView::selectedItem() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? TreeNode() : handle(model_->nodeOf(selected.first()));
}

QList<TreeNode> TreeView::selectedItems() const {
  QModelIndexList selected = selectionModel()->selectedIndexes();
  // A node's place from the top: its rows from the top level down.
  const auto place = [](QModelIndex index) {
    QList<int> rows;
    for (; index.isValid(); index = index.parent()) rows.prepend(index.row());
    return rows;
  };
  std::sort(selected.begin(), selected.end(),
            [&](const QModelIndex& a, const QModelIndex& b) { return place(a) < place(b); });
  QList<TreeNode> nodes;
  for (const QModelIndex& index : selected) nodes << handle(model_->nodeOf(index));
  return nodes;
}

TreeNode TreeView::nodeAtPoint(const QPoint& point) const {
  return handle(model_->nodeOf(indexAt(point)));
}

void TreeView::select(const TreeNode& node) {
  const QModelIndex index = node.view_ == this ? model_->indexOf(node.node()) : QModelIndex();
  setCurrentIndex(index);
  if (!index.isValid()) clearSelection();
}

InPlaceEditor* TreeView::editText(const TreeNode& node, const QString& text) {
  const QModelIndex index = node.view_ == this ? model_->indexOf(node.node()) : QModelIndex();
  if (!index.isValid()) return nullptr;
  scrollTo(index);
  QRect rect = visualRect(index);
  // Over the text, leaving the picture in view.
  if (!model_->data(index, Qt::DecorationRole).isNull())
    rect.setLeft(rect.left() + iconSize().width() + 4);
  return InPlaceEditor::open(this, rect, text);
}

void TreeView::setImageList(ImageList* images) {
  images_ = images;
  if (images_ && images_->pictureSize().isValid()) setIconSize(images_->pictureSize());
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void TreeView::setTreeStyle(TreeStyles style) {
  style_ = style;
  // Without buttons nothing shows that a node can fold, so the user may not fold it.
  setItemsExpandable(style_.testFlag(TreeStyle::PlusMinus));
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class settles the selection (it never folds: expand-on-double-click is off).
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit leftDoubleClicked();
}

// Qt clears the selection when a click on blank space is released; the classic tree keeps it,
// and the double-click handler and the transfers act on the selected node.
QItemSelectionModel::SelectionFlags TreeView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
  if (!index.isValid() && event && dynamic_cast<const QMouseEvent*>(event))
    return QItemSelectionModel::NoUpdate;
  // A node selected from code is the selection, whatever keys the user happens to hold.
  if (!event && index.isValid())
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  return QTreeView::selectionCommand(index, event);
}

TreeNode TreeView::handle(const tree::Node* node) const {
  return node ? TreeNode(const_cast<TreeView*>(this), node->index) : TreeNode();
}

QIcon TreeView::pictureFor(const QString& imageKey) const {
  return images_ && style_.testFlag(TreeStyle::Pictures) ? images_->icon(imageKey) : QIcon();
}

// Lines without buttons is the remote tree's style. Qt draws branches through the widget style,
// which draws buttons with lines (Windows) or arrows without lines (Fusion, the default here),
// so the lines and buttons are drawn here, alike under every style: a dotted line from each
// node to its parent and down past it to its next sibling, and one through each column whose
// ancestor has more siblings below. Top-level nodes have no branch column (as with the classic
// control's default line style, which does not join top-level nodes).
void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  const int indent = indentation();
  if (rect.width() < indent || !(style_ & (TreeStyle::Lines | TreeStyle::PlusMinus))) return;
  painter->save();
  QRect column(rect.right() + 1 - indent, rect.top(), indent, rect.height());
  drawConnector(painter, column, index);
  if (style_.testFlag(TreeStyle::Lines)) {
    const QBrush dots(palette().color(QPalette::Dark), Qt::Dense4Pattern);
    for (QModelIndex up = index.parent(); up.isValid() && column.left() - indent >= rect.left();
         up = up.parent()) {
      column.translate(-indent, 0);
      const int middle = column.left() + column.width() / 2;
      if (hasNextSibling(up)) painter->fillRect(middle, column.top(), 1, column.height(), dots);
    }
  }
  painter->restore();
}

void TreeView::drawConnector(QPainter* painter, const QRect& column,
                             const QModelIndex& index) const {
  const QPoint centre(column.left() + column.width() / 2, column.top() + column.height() / 2);
  if (style_.testFlag(TreeStyle::Lines)) {
    const QBrush dots(palette().color(QPalette::Dark), Qt::Dense4Pattern);
    const int bottom = hasNextSibling(index) ? column.bottom() : centre.y();
    painter->fillRect(centre.x(), column.top(), 1, bottom - column.top() + 1, dots);
    painter->fillRect(centre.x(), centre.y(), column.right() - centre.x() + 1, 1, dots);
  }
  if (style_.testFlag(TreeStyle::PlusMinus) && model()->hasChildren(index))
    drawButton(painter, centre, isExpanded(index));
}

void TreeView::drawButton(QPainter* painter, QPoint centre, bool expanded) const {
  const QRect box(centre.x() - 4, centre.y() - 4, 9, 9);
  painter->fillRect(box, palette().color(QPalette::Base));
  painter->setPen(palette().color(QPalette::Dark));
  painter->drawRect(box.adjusted(0, 0, -1, -1));
  painter->setPen(palette().color(QPalette::Text));
  painter->drawLine(centre.x() - 2, centre.y(), centre.x() + 2, centre.y());
  if (!expanded) painter->drawLine(centre.x(), centre.y() - 2, centre.x(), centre.y() + 2);
}

}  // namespace toolkit
