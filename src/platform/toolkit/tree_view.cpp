// The tree view: nodes found by a unique key, light node handles, styles and the double-click.
#include "platform/toolkit/tree_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "platform/toolkit/image_list.h"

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

// A node's item: its key, index and image key live here; the picture is looked up when drawn,
// so changing the image list or the style needs no pass over the nodes. A large folder makes
// tens of thousands of these at once, so each is kept small: the text is the key's own unless
// it differs, and the image key points into the view's few shared keys.
class TreeView::Item final : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;

  // The text is fixed at creation (nodes are not edited in place). The index and the view's copy
  // of the image key come when the item joins a view (join).
  Item(QString key, const QString& text, const QString* imageKey)
      : QTreeWidgetItem(kType), key_(std::move(key)), imageKey_(imageKey) {
    if (text != key_) setText(0, text);
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }

  const QString& key() const { return key_; }
  int index() const { return index_; }
  const QString& imageKey() const { return *imageKey_; }

  void join(int index, const QString* imageKey, int row) {
    index_ = index;
    imageKey_ = imageKey;
    rowHint = row;
  }

  void setImageKey(const QString* imageKey) {
    imageKey_ = imageKey;
    emitDataChanged();
  }

  void setDetails(const NodeDetails& details) { details_ = details; }

  QVariant data(int column, int role) const override {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
      QVariant own = QTreeWidgetItem::data(column, role);
      return own.isValid() ? own : QVariant(key_);
    }
    if (column == 0 && role == Qt::ToolTipRole && details_.size >= 0) return toolTip();
    if (column != 0 || role != Qt::DecorationRole) return QTreeWidgetItem::data(column, role);
    const auto* view = static_cast<const TreeView*>(treeWidget());
    const QIcon icon = view ? view->pictureFor(*imageKey_) : QIcon();
    return icon.isNull() ? QVariant() : QVariant(icon);
  }

  // The row this item was last seen at: walking siblings with it costs nothing per step, where
  // searching the parent's children would make a walk over a large listing quadratic.
  int rowHint = -1;

 private:
  QVariant toolTip() const {
    const auto* view = static_cast<const TreeView*>(treeWidget());
    if (details_.size < 0 || !view || !view->describe) return {};
    return view->describe(details_);
  }

  const QString key_;
  // Once joined, one of the view's shared keys, which outlive every item.
  const QString* imageKey_;
  NodeDetails details_;
  int index_ = 0;
};

// --- PreparedChildren ---

PreparedChildren::PreparedChildren(PreparedChildren&& other) noexcept
    : items_(std::exchange(other.items_, {})) {}

PreparedChildren& PreparedChildren::operator=(PreparedChildren&& other) noexcept {
  std::swap(items_, other.items_);
  return *this;
}

PreparedChildren::~PreparedChildren() {
  qDeleteAll(items_);
}

void PreparedChildren::add(const QString& key, const QString& imageKey,
                           const NodeDetails& details) {
  auto* item = new TreeView::Item(key, key, &imageKey);
  item->setDetails(details);
  items_.append(item);
}

// --- TreeNode ---

QTreeWidgetItem* TreeNode::item() const {
  return view_ ? view_->liveItem(item_, index_) : nullptr;
}

QString TreeNode::key() const {
  const auto* node = static_cast<TreeView::Item*>(item());
  return node ? node->key() : QString();
}

QString TreeNode::text() const {
  const QTreeWidgetItem* node = item();
  return node ? node->text(0) : QString();
}

QString TreeNode::image() const {
  const auto* node = static_cast<TreeView::Item*>(item());
  return node ? node->imageKey() : QString();
}

void TreeNode::setImage(const QString& imageKey) {
  if (auto* node = static_cast<TreeView::Item*>(item())) node->setImageKey(view_->shared(imageKey));
}

TreeNode TreeNode::parent() const {
  const QTreeWidgetItem* node = item();
  return node ? view_->handle(node->parent()) : TreeNode();
}

TreeNode TreeNode::child() const {
  const QTreeWidgetItem* node = item();
  return node ? view_->handle(node->child(0)) : TreeNode();
}

TreeNode TreeNode::next() const {
  QTreeWidgetItem* node = item();
  return node ? view_->handle(view_->nextSibling(node)) : TreeNode();
}

int TreeNode::index() const {
  return item() ? index_ : 0;
}

bool TreeNode::expanded() const {
  const QTreeWidgetItem* node = item();
  return node && node->isExpanded();
}

void TreeNode::ensureVisible() {
  QTreeWidgetItem* node = item();
  if (!node) return;
  // From the inside out: folded ancestors only record the wish, and the outermost one lays the
  // rows out once.
  for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
  view_->scrollToItem(node);
}

// --- TreeView ---

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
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

TreeView::~TreeView() {
  // The items go while this class still stands: they look their pictures up through it.
  images_ = nullptr;
  clear();
}

TreeNode TreeView::add(const QString& relative, Relationship relationship, const QString& key,
                       const QString& text, const QString& imageKey) {
  if (!key.isEmpty() && itemsByKey_.contains(key)) return {};
  QTreeWidgetItem* parent = nullptr;
  int row = 0;
  if (!placeFor(relative, relationship, &parent, &row)) return {};
  // The item is complete before it joins the tree, so joining is one model change and the view
  // only marks its layout as stale: no relayout and no event loop per node.
  QTreeWidgetItem* item = makeItem(key, text, imageKey, row);
  parent->insertChild(row, item);
  return handle(item);
}

TreeNode TreeView::addChildren(const QString& parentKey, const QStringList& keys,
                               const QStringList& imageKeys, const QList<NodeDetails>& details) {
  const QString noImage;
  PreparedChildren children;
  children.reserve(keys.size());
  for (qsizetype i = 0; i < keys.size(); ++i)
    children.add(keys[i], i < imageKeys.size() ? imageKeys[i] : noImage, details.value(i));
  return addChildren(parentKey, std::move(children));
}

// Only registering and joining happen here, in one model change; the items were made before.
TreeNode TreeView::addChildren(const QString& parentKey, PreparedChildren children) {
  QTreeWidgetItem* parent = itemsByKey_.value(parentKey);
  if (!parent) return {};
  QList<QTreeWidgetItem*>& items = children.items_;
  itemsByKey_.reserve(itemsByKey_.size() + items.size());
  itemsByIndex_.reserve(itemsByIndex_.size() + items.size());
  int row = parent->childCount();
  const QString* given = nullptr;  // the children of a listing share a few image keys
  const QString* image = nullptr;
  // The children that join are gathered at the front of the same list: a second list of a
  // large folder's items would be one more block of fresh memory to fault in.
  qsizetype joining = 0;
  for (QTreeWidgetItem*& child : items) {
    auto* item = static_cast<Item*>(child);
    if (item->key().isEmpty()) continue;
    QTreeWidgetItem*& known = itemsByKey_[item->key()];  // one look-up to test and to enter
    if (known) continue;
    known = item;
    if (&item->imageKey() != given) image = shared(*(given = &item->imageKey()));
    item->join(++lastIndex_, image, row++);
    itemsByIndex_.insert(item->index(), item);
    std::swap(child, items[joining++]);
  }
  for (qsizetype i = joining; i < items.size(); ++i) delete items[i];
  items.resize(joining);
  parent->addChildren(items);
  const TreeNode last = items.isEmpty() ? TreeNode() : handle(items.last());
  items.clear();  // the view owns them now
  return last;
}

QTreeWidgetItem* TreeView::makeItem(const QString& key, const QString& text,
                                    const QString& imageKey, int row) {
  auto* item = new Item(key, text, &imageKey);
  item->join(++lastIndex_, shared(imageKey), row);
  if (!key.isEmpty()) itemsByKey_.insert(key, item);
  itemsByIndex_.insert(item->index(), item);
  return item;
}

bool TreeView::placeFor(const QString& relative, Relationship relationship,
                        QTreeWidgetItem** parent, int* row) const {
  if (relative.isEmpty()) {
    *parent = invisibleRootItem();
    *row = relationship == Relationship::First ? 0 : (*parent)->childCount();
    return true;
  }
  QTreeWidgetItem* anchor = itemsByKey_.value(relative);
  if (!anchor) return false;
  *parent = relationship == Relationship::Child ? anchor : parentOrRoot(anchor);
  switch (relationship) {
    case Relationship::First:
      *row = 0;
      break;
    case Relationship::Next:
      *row = rowOf(anchor) + 1;
      break;
    case Relationship::Previous:
      *row = rowOf(anchor);
      break;
    case Relationship::Last:
    case Relationship::Child:
    default:
      *row = (*parent)->childCount();
      break;
  }
  return true;
}

void TreeView::remove(const QString& key) {
  if (QTreeWidgetItem* item = itemsByKey_.value(key)) removeItem(item);
}

void TreeView::removeAt(int index) {
  if (QTreeWidgetItem* item = itemsByIndex_.value(index)) removeItem(item);
}

void TreeView::clear() {
  itemsByKey_.clear();
  itemsByIndex_.clear();
  QTreeWidget::clear();
}

void TreeView::removeItem(QTreeWidgetItem* item) {
  moveSelectionOutOf(item);
  forgetSubtree(item);
  delete item;
}

void TreeView::forgetSubtree(QTreeWidgetItem* item) {
  QList<QTreeWidgetItem*> pending{item};
  while (!pending.isEmpty()) {
    auto* node = static_cast<Item*>(pending.takeLast());
    if (!node->key().isEmpty()) itemsByKey_.remove(node->key());
    itemsByIndex_.remove(node->index());
    for (int i = 0; i < node->childCount(); ++i) pending.append(node->child(i));
  }
}

// Left to itself Qt moves the current node to the removed node's next sibling, and scrolls to
// it and redraws it, which lays out every row: emptying a large folder child by child from its
// first child would then lay the rows out once per child.
void TreeView::moveSelectionOutOf(QTreeWidgetItem* item) {
  for (QTreeWidgetItem* up = currentItem(); up; up = up->parent()) {
    if (up != item) continue;
    if (item->parent()) {
      setCurrentItem(item->parent());
    } else {
      setCurrentItem(nullptr);
      clearSelection();
    }
    return;
  }
}

TreeNode TreeView::node(const QString& key) const {
  return handle(itemsByKey_.value(key));
}

TreeNode TreeView::nodeAt(int index) const {
  return handle(itemsByIndex_.value(index));
}

TreeNode TreeView::firstNode() const {
  return handle(topLevelItem(0));
}

TreeNode TreeView::selectedItem() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? TreeNode() : handle(selected.first());
}

void TreeView::select(const TreeNode& node) {
  QTreeWidgetItem* item = node.view_ == this ? node.item() : nullptr;
  setCurrentItem(item);
  if (!item) clearSelection();
}

int TreeView::nodeCount() const {
  return static_cast<int>(itemsByIndex_.size());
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
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton || !onDblClick) return;
  const std::function<void()> handler = onDblClick;  // it may be replaced while it runs
  handler();
}

// Qt clears the selection when a click on blank space is released; the classic tree keeps it,
// and the double-click handler and the transfers act on the selected node.
QItemSelectionModel::SelectionFlags TreeView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
  if (!index.isValid() && event && dynamic_cast<const QMouseEvent*>(event))
    return QItemSelectionModel::NoUpdate;
  return QTreeWidget::selectionCommand(index, event);
}

TreeNode TreeView::handle(QTreeWidgetItem* item) const {
  if (!item) return {};
  return TreeNode(const_cast<TreeView*>(this), item, static_cast<Item*>(item)->index());
}

TreeView::Item* TreeView::liveItem(QTreeWidgetItem* item, int index) const {
  const auto found = itemsByIndex_.constFind(index);
  return found != itemsByIndex_.cend() && *found == item ? static_cast<Item*>(item) : nullptr;
}

QTreeWidgetItem* TreeView::parentOrRoot(QTreeWidgetItem* item) const {
  return item->parent() ? item->parent() : invisibleRootItem();
}

int TreeView::rowOf(QTreeWidgetItem* item) const {
  auto* node = static_cast<Item*>(item);
  QTreeWidgetItem* parent = parentOrRoot(item);
  // A stale hint is searched for from the first child: emptying a folder from its first child
  // finds each one at once.
  if (parent->child(node->rowHint) != item) node->rowHint = parent->indexOfChild(item);
  return node->rowHint;
}

QTreeWidgetItem* TreeView::nextSibling(QTreeWidgetItem* item) const {
  return parentOrRoot(item)->child(rowOf(item) + 1);
}

const QString* TreeView::shared(const QString& imageKey) {
  return &*imageKeys_.insert(imageKey).first;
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
