// The context menus of the local file list and folder list.
#include "local/list_menus.h"

namespace local {

ListMenus::ListMenus(toolkit::FileList* files, toolkit::DirList* folders, ListMenuActions actions)
    : QObject(files),
      files_(files),
      folders_(folders),
      actions_(std::move(actions)),
      fileMenu_(new QMenu(files)),
      folderMenu_(new QMenu(folders)) {
  for (QListWidget* list : {static_cast<QListWidget*>(files), static_cast<QListWidget*>(folders)})
    list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(files_, &QWidget::customContextMenuRequested, this, &ListMenus::showFileMenu);
  connect(folders_, &QWidget::customContextMenuRequested, this, &ListMenus::showFolderMenu);
}

void ListMenus::showFileMenu(const QPoint& point) {
  QListWidgetItem* entry = files_->itemAt(point);
  if (entry == nullptr) return;
  if (!entry->isSelected()) files_->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
  fileMenu_->clear();
  addItem(fileMenu_, QStringLiteral("&Upload"), actions_.uploadFiles);
  fileMenu_->popup(files_->viewport()->mapToGlobal(point));
}

void ListMenus::showFolderMenu(const QPoint& point) {
  QListWidgetItem* entry = folders_->itemAt(point);
  if (entry == nullptr) return;
  // Selecting a folder does not open it: the file list stays where it is.
  folders_->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
  folderMenu_->clear();
  addItem(folderMenu_, QStringLiteral("&Upload folder"), actions_.uploadFolder);
  folderMenu_->popup(folders_->viewport()->mapToGlobal(point));
}

void ListMenus::addItem(QMenu* menu, const QString& text, const std::function<void()>& action) {
  QAction* item = menu->addAction(text);
  connect(
      item, &QAction::triggered, this, [action] { action(); }, Qt::QueuedConnection);
}

}  // namespace local
