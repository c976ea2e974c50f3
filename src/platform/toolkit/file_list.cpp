// The file list: the visible files of one folder, read synchronously by their bytes.
#include "platform/toolkit/file_list.h"

#include <QDir>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/local_folder.h"

namespace toolkit {

FileList::FileList(QWidget* parent, const QString& startFolder)
    : QListWidget(parent),
      path_(QDir::cleanPath(startFolder.isEmpty() ? QDir::currentPath() : startFolder)) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The list is narrow: a long name is cut short with an ellipsis rather than scrolled to.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  fill();
}

QString FileList::path() const {
  return path_;
}

bool FileList::setPath(const QString& path) {
  path_ = QDir::cleanPath(QDir(path_).absoluteFilePath(path));
  return fill();
}

QString FileList::fileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->data(kNameRole).toString();
}

void FileList::refresh() {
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
  clear();
  const std::optional<QStringList> names = readLocalFolder(path_, EntryKind::Files);
  if (!names) return false;
  for (const QString& name : *names) {
    auto* entry = new QListWidgetItem(withReplacementMarks(name), this);
    entry->setData(kNameRole, name);
  }
  return true;
}

}  // namespace toolkit
