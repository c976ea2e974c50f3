// The folder list: ancestors indented down to the open folder, then its subfolders.
#include "platform/toolkit/dir_list.h"

#include <QDir>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/drag_data.h"
#include "platform/toolkit/drive_list.h"
#include "platform/toolkit/folder_access.h"
#include "platform/toolkit/local_folder.h"

// Outside any namespace: the resource initialiser is declared at global scope.
static void registerBuiltInArt() {
  Q_INIT_RESOURCE(assets);
}

namespace toolkit {

namespace {

constexpr int kIndentPixels = 8;
constexpr int kSubfolderRole = DirList::kLevelRole + 1;

// Shifts each entry right by its level, so the ancestors read as a path going down. Deep
// paths stop shifting at a quarter of the list's width, so names keep room to be read.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + indent(option, index));
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
  }

 private:
  static int indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const int level = index.data(DirList::kLevelRole).toInt();
    const int room = option.widget != nullptr ? option.widget->width() / 4 : level * kIndentPixels;
    // Subfolders stay one step right of the open folder, however deep it is.
    const bool subfolder = index.data(kSubfolderRole).toBool();
    const int ancestorLevel = subfolder ? level - 1 : level;
    const int shown = std::min(ancestorLevel * kIndentPixels, room);
    return shown + (subfolder ? kIndentPixels : 0);
  }
};

// The folder pictures with their white ground made transparent, so a selected row stays whole.
QIcon folderIcon(const QString& name) {
  static const bool registered = (registerBuiltInArt(), true);
  Q_UNUSED(registered);
  QPixmap picture = readBitmap(QStringLiteral(":/assets/%1.bmp").arg(name));
  if (!picture.isNull()) picture.setMask(picture.createMaskFromColor(Qt::white));
  return QIcon(picture);
}

QString absoluteClean(const QString& base, const QString& path) {
  return QDir::cleanPath(QDir(base).absoluteFilePath(systemDriveFor(path)));
}

}  // namespace

DirList::DirList(QWidget* parent, const QString& startFolder)
    : QListWidget(parent),
      openIcon_(folderIcon(QStringLiteral("open"))),
      closedIcon_(folderIcon(QStringLiteral("closed"))),
      path_(QDir::cleanPath(startFolder.isEmpty() ? QDir::currentPath() : startFolder)) {
  setItemDelegate(new IndentDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The list is narrow: a long name is cut short with an ellipsis rather than scrolled to.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  connect(this, &QListWidget::itemDoubleClicked, this, &DirList::openItem);
  fill();
}

QString DirList::path() const {
  return path_;
}

bool DirList::setPath(const QString& path) {
  const QString target = absoluteClean(path_, path);
  if (!canReadFolder(target)) return false;
  path_ = target;
  fill();
  emit changed();
  return true;
}

void DirList::refresh() {
  fill();
}

QStringList DirList::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* DirList::mimeData(const QList<QListWidgetItem*>& items) const {
  QStringList paths;
  for (const QListWidgetItem* entry : items) paths << entry->data(kPathRole).toString();
  auto* data = new QMimeData;
  setLocalPaths(*data, paths);
  return data;
}

void DirList::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && currentItem() != nullptr) {
    openItem(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

// The list gets its size after it is filled: bring the open folder into view once it has one.
void DirList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  bringOpenFolderIntoView();
}

void DirList::showEvent(QShowEvent* event) {
  QListWidget::showEvent(event);
  bringOpenFolderIntoView();
}

// Scrolling lays out every entry's text: a list not shown yet (the window's, while the window
// is built) leaves that to the moment it is shown, so it is done once rather than twice.
void DirList::bringOpenFolderIntoView() {
  if (!isVisible()) return;
  scrollToTop();
  if (QListWidgetItem* open = item(openRow_)) scrollToItem(open);
}

void DirList::openItem(QListWidgetItem* item) {
  if (item == nullptr) return;
  // A folder that vanished or was locked since it was listed simply stays closed.
  setPath(item->data(kPathRole).toString());
}

void DirList::fill() {
  clear();
  const QStringList parts = path_.split('/', Qt::SkipEmptyParts);
  QString walked = QStringLiteral("/");
  auto add = [this](const QIcon& icon, const QString& name, const QString& full, int level) {
    auto* item = new QListWidgetItem(icon, withReplacementMarks(name), this);
    item->setData(kPathRole, full);
    item->setData(kLevelRole, level);
    item->setToolTip(withReplacementMarks(full));
    return item;
  };
  add(openIcon_, walked, walked, 0);
  for (int level = 0; level < parts.size(); ++level) {
    walked = QDir::cleanPath(walked + '/' + parts[level]);
    add(openIcon_, parts[level], walked, level + 1);
  }
  openRow_ = count() - 1;
  QListWidgetItem* current = item(openRow_);
  const QString prefix = path_.endsWith('/') ? path_ : path_ + '/';
  const QStringList children = readLocalFolder(path_, EntryKind::Folders).value_or(QStringList());
  for (const QString& child : children) {
    add(closedIcon_, child, prefix + child, int(parts.size()) + 1)->setData(kSubfolderRole, true);
  }
  setCurrentItem(current);
  bringOpenFolderIntoView();
}

}  // namespace toolkit
