// The file list: the visible files of one folder, read synchronously with QDir.
#include "platform/toolkit/file_list.h"

#include <QDir>

#include "platform/toolkit/folder_access.h"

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
  return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::refresh() {
  const QString kept = fileName();
  fill();
  if (kept.isEmpty()) return;
  const QList<QListWidgetItem*> same = findItems(kept, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (!same.isEmpty()) setCurrentItem(same.first());
}

bool FileList::fill() {
  clear();
  if (!canReadFolder(path_)) return false;
  addItems(QDir(path_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
  return true;
}

}  // namespace toolkit
