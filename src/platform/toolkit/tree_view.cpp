// The tree view: nodes found by a unique key, light node handles, styles and the double-click.
#include "platform/toolkit/tree_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "platform/toolkit/image_list.h"
#include "platform/toolkit/tree_model.h"

namespace toolkit {

namespace {

// The parts of a style value.
constexpr int kPictures = 1;
constexpr int kButtons = 2;
constexpr int kLines = 4;
constexpr int kAllParts = kPictures | kButtons | kLines;

bool hasNextSibling(const QModelIndex& index) {
  return index.row() + 1 < index.model()->rowCount(index.parent());
}

}  // namespace

// --- PreparedChildren ---

PreparedChildren::PreparedChildren(const QStringList& names, const QList<NodeDetails>& details) {
  batch_.names = names;
  batch_.details = details;
  batch_.nodes.reserve(static_cast<std::size_t>(names.size()));
}

void PreparedChildren::add(const QString& imageKey) {
  const qsizetype place = size();
  if (place >= batch_.names.size()) return;
  tree::Node& node = batch_.nodes.emplace_back();
  node.name = &batch_.names.at(place);  // at() reads without detaching: the name stays shared
  node.image = &imageKey;
}

// --- TreeNode ---

tree::Node* TreeNode::node() const {
  return view_ ? view_->model_->at(index_) : nullptr;
}

QString TreeNode::key() const {
  const tree::Node* found = node();
  return found ? view_->model_->keyOf(found) : QString();
}

QString TreeNode::text() const {
  const tree::Node* found = node();
  return found ? view_->model_->textOf(found) : QString();
}

QString TreeNode::image() const {
  const tree::Node* found = node();
  return found ? *found->image : QString();
}

void TreeNode::setImage(const QString& imageKey) {
  if (tree::Node* found = node()) view_->model_->setImage(found, imageKey);
}

QString TreeNode::toolTip() const {
  const tree::Node* found = node();
  return found ? view_->model_->data(view_->model_->indexOf(found), Qt::ToolTipRole).toString()
               : QString();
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
  return found && found->childCount() > 0 ? view_->handle(found->extra->rows.first()) : TreeNode();
}

TreeNode TreeNode::next() const {
  const tree::Node* found = node();
  if (!found) return {};
  const QList<tree::Node*>& siblings = found->parent->extra->rows;
  const qsizetype row = view_->model_->rowOf(found) + 1;
  return row < siblings.size() ? view_->handle(siblings[row]) : TreeNode();
}

int TreeNode::index() const {
  return node() ? index_ : 0;
}

bool TreeNode::expanded() const {
  const tree::Node* found = node();
  return found && view_->isExpanded(view_->model_->indexOf(found));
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
  setModel(model_);
  setHeaderHidden(true);
  // Top-level nodes stand without lines or buttons; nodes below them carry both, as drawn by
  // drawBranches.
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(false);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  // A long path gets a horizontal scroll bar rather than being cut short.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Size the column from the rows in view only: measuring a thousand rows of a large listing
  // at every scroll cost more than filling the tree.
  header()->setResizeContentsPrecision(0);
  setStyle(kAllParts);
}

// The model asks the view for pictures while it lives; nothing draws once the view goes.
TreeView::~TreeView() {
  images_ = nullptr;
}

TreeNode TreeView::add(const QString& relative, Relationship relationship, const QString& key,
                       const QString& text, const QString& imageKey) {
  if (!key.isEmpty() && model_->find(key)) return {};
  tree::Node* parent = nullptr;
  int row = 0;
  if (!placeFor(relative, relationship, &parent, &row)) return {};
  return handle(model_->add(parent, row, key, text, imageKey));
}

TreeNode TreeView::addChildren(const QString& parentKey, const QStringList& names,
                               const QStringList& imageKeys, const QList<NodeDetails>& details) {
  const QString noImage;
  PreparedChildren children(names, details);
  for (qsizetype i = 0; i < names.size(); ++i)
    children.add(i < imageKeys.size() ? imageKeys[i] : noImage);
  return addChildren(parentKey, std::move(children));
}

// Only placing the children happens here, in one model change; they were made before.
TreeNode TreeView::addChildren(const QString& parentKey, PreparedChildren children) {
  tree::Node* parent = model_->find(parentKey);
  return parent ? handle(model_->addChildren(parent, std::move(children.batch_))) : TreeNode();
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
  switch (relationship) {
    case Relationship::First:
      *row = 0;
      break;
    case Relationship::Next:
      *row = model_->rowOf(anchor) + 1;
      break;
    case Relationship::Previous:
      *row = model_->rowOf(anchor);
      break;
    case Relationship::Last:
    case Relationship::Child:
    default:
      *row = static_cast<int>((*parent)->childCount());
      break;
  }
  return true;
}

void TreeView::remove(const QString& key) {
  if (tree::Node* node = model_->find(key)) removeNode(node);
}

void TreeView::removeAt(int index) {
  if (tree::Node* node = model_->at(index)) removeNode(node);
}

void TreeView::clear() {
  model_->clear();
}

void TreeView::removeNode(tree::Node* node) {
  moveSelectionOutOf(node);
  model_->remove(node);
}

// Left to itself Qt moves the current node to the removed node's next sibling, and scrolls to
// it and redraws it, which lays out every row: emptying a large folder child by child from its
// first child would then lay the rows out once per child.
void TreeView::moveSelectionOutOf(const tree::Node* node) {
  for (QModelIndex up = currentIndex(); up.isValid(); up = up.parent()) {
    if (model_->nodeOf(up) != node) continue;
    const QModelIndex parent = up.parent();
    setCurrentIndex(parent);
    if (!parent.isValid()) clearSelection();
    return;
  }
}

TreeNode TreeView::node(const QString& key) const {
  return handle(model_->find(key));
}

TreeNode TreeView::nodeAt(int index) const {
  return handle(model_->at(index));
}

TreeNode TreeView::firstNode() const {
  return handle(model_->nodeOf(model_->index(0, 0, QModelIndex())));
}

TreeNode TreeView::selectedItem() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? TreeNode() : handle(model_->nodeOf(selected.first()));
}

TreeNode TreeView::nodeAtPoint(const QPoint& point) const {
  return handle(model_->nodeOf(indexAt(point)));
}

void TreeView::select(const TreeNode& node) {
  const QModelIndex index = modelIndex(node);
  setCurrentIndex(index);
  if (!index.isValid()) clearSelection();
}

int TreeView::nodeCount() const {
  return model_->count();
}

QModelIndex TreeView::modelIndex(const TreeNode& node) const {
  return node.view_ == this ? model_->indexOf(node.node()) : QModelIndex();
}

QRect TreeView::nodeRect(const TreeNode& node) const {
  const QModelIndex index = modelIndex(node);
  return index.isValid() ? visualRect(index) : QRect();
}

void TreeView::setImageList(ImageList* images) {
  images_ = images;
  if (images_ && images_->pictureSize().isValid()) setIconSize(images_->pictureSize());
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void TreeView::setStyle(int style) {
  style_ = style & kAllParts;
  // Without buttons nothing shows that a node can fold, so the user may not fold it.
  setItemsExpandable((style_ & kButtons) != 0);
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
  return QTreeView::selectionCommand(index, event);
}

TreeNode TreeView::handle(const tree::Node* node) const {
  return node ? TreeNode(const_cast<TreeView*>(this), node->index) : TreeNode();
}

QIcon TreeView::pictureFor(const QString& imageKey) const {
  return images_ && (style_ & kPictures) ? images_->icon(imageKey) : QIcon();
}

// Style 5 asks for tree lines without buttons. Qt draws branches through the widget style,
// which draws buttons with lines (Windows) or arrows without lines (Fusion, the default here),
// so the lines and buttons are drawn here, alike under every style: a dotted line from each
// node to its parent and down past it to its next sibling, and one through each column whose
// ancestor has more siblings below. Top-level nodes have no branch column (as with the classic
// control's default line style, which does not join top-level nodes).
void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  const int indent = indentation();
  if (rect.width() < indent || (style_ & (kLines | kButtons)) == 0) return;
  painter->save();
  QRect column(rect.right() + 1 - indent, rect.top(), indent, rect.height());
  drawConnector(painter, column, index);
  if (style_ & kLines) {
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
  if (style_ & kLines) {
    const QBrush dots(palette().color(QPalette::Dark), Qt::Dense4Pattern);
    const int bottom = hasNextSibling(index) ? column.bottom() : centre.y();
    painter->fillRect(centre.x(), column.top(), 1, bottom - column.top() + 1, dots);
    painter->fillRect(centre.x(), centre.y(), column.right() - centre.x() + 1, 1, dots);
  }
  if ((style_ & kButtons) && model()->hasChildren(index))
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
