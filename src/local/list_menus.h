// The local file and folder lists' context menus, and F5, which reads both lists again.
#pragma once

#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <functional>

#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/file_list.h"
#include "platform/toolkit/message_box.h"

namespace local {

// What the transfer items do; the window supplies its own handlers.
struct ListMenuActions {
  std::function<void()> uploadFiles;   // the file list's selected files
  std::function<void()> uploadFolder;  // the folder list's selected folder
};

// Upload, Open (the desktop's default program), Rename (in place), Move to trash (never a plain
// delete: without a trash nothing is deleted) and New folder, for the entry under the pointer;
// New folder makes the folder inside the folder whose menu it is, or in the open folder.
// A right-click selects that entry as a left click would (a file already among several selected
// keeps them all selected). The menus are popups, and their work follows the click once the menu
// is gone.
class ListMenus : public QObject {
  Q_OBJECT

 public:
  ListMenus(toolkit::FileList* files, toolkit::DirList* folders, toolkit::MsgBoxFunction msgBox,
            ListMenuActions actions);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showFileMenu(const QPoint& point);
  void showFolderMenu(const QPoint& point);
  void addEntryItems(QListWidget* list, const QString& path);
  // Queued: an item's work may wait on the network in an event loop of its own, which must not
  // run inside the menu's own handling of the click.
  void addItem(const QString& text, std::function<void()> action);
  void popUp(QListWidget* list, const QPoint& point);

  void open(const QString& path);
  void moveToTrash(const QString& path);
  void startRename(QListWidget* list, const QString& path);
  void rename(const QString& path, const QString& newName);
  // In `folder`, which the folder list then shows open.
  void newFolder(const QString& folder);
  // Both lists read again; `select` (a path) is selected where a list shows it.
  void refresh(const QString& select = {});
  void tell(const QString& text);
  // The row that shows the entry at `path`; null where the list shows none.
  QListWidgetItem* itemFor(QListWidget* list, const QString& path) const;

  toolkit::FileList* files_;
  toolkit::DirList* folders_;
  toolkit::MsgBoxFunction msgBox_;
  ListMenuActions actions_;
  QMenu* menu_;  // rebuilt for each click
};

}  // namespace local
