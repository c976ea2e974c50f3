// The file list: the visible files of one folder, read synchronously by their bytes.
#include "platform/toolkit/file_list.h"

#include <QDir>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/drag_data.h"
#include "platform/toolkit/local_folder.h"

namespace toolkit {

FileList::FileList(QWidget* parent, const QString& startFolder)
    : QListWidget(parent),
      path_(QDir::cleanPath(startFolder.isEmpty() ? QDir::currentPath() : startFolder)) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The list is narrow: a long name is cut short with an ellipsis rather than scrolled to.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  // The result is dropped here: a start folder that cannot be read just leaves the list empty.
  fill();
}

QString FileList::path() const {
  return path_;
}

bool FileList::setPath(const QString& path) {
  // A relative path is resolved against the folder listed until now: from "/a/b", "../c" gives
  // "/a/c". The new path stays even when fill() then fails.
  path_ = QDir::cleanPath(QDir(path_).absoluteFilePath(path));
  return fill();
}

QString FileList::fileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->data(kNameRole).toString();
}

QStringList FileList::fileNames() const {
  QStringList names;
  // Walking the rows gives the list's order, which selectedItems() does not promise.
  for (int row = 0; row < count(); ++row) {
    if (item(row)->isSelected()) names << item(row)->data(kNameRole).toString();
  }
  return names;
}

QStringList FileList::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* FileList::mimeData(const QList<QListWidgetItem*>& items) const {
  QStringList paths;
  for (const QListWidgetItem* entry : items)
    paths << path_ + QLatin1Char('/') + entry->data(kNameRole).toString();
  auto* data = new QMimeData;
  setLocalPaths(*data, paths);
  return data;
}

void FileList::refresh() {
  // Taken before fill(), whose clear() deletes the items and the selection with them.
  const QString kept = fileName();
  fill();
  if (kept.isEmpty()) return;
  for (int row = 0; row < count(); ++row) {
    if (item(row)->data(kNameRole).toString() != kept) continue;
    setCurrentItem(item(row));
    return;
  }
}

bool FileList::fill() {
  // Clearing comes first, so a failed read cannot leave the previous folder's names under the new
  // path. A readable folder without files still returns true.
  clear();
  const std::optional<QStringList> names = readLocalFolder(path_, EntryKind::Files);
  if (!names) return false;
  for (const QString& name : *names) {
    // Giving the list as parent appends the row and hands over its ownership. The text may differ
    // from the real name, so lookups go by kNameRole.
    auto* entry = new QListWidgetItem(withReplacementMarks(name), this);
    entry->setData(kNameRole, name);
  }
  return true;
}

}  // namespace toolkit
