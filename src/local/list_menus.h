// The context menus of the local file list and folder list.
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/file_list.h"

namespace local {

// What the menus' items do; the window supplies its own handlers.
struct ListMenuActions {
  std::function<void()> uploadFiles;   // the file list's selected files
  std::function<void()> uploadFolder;  // the folder list's selected folder
};

// A right-click selects the entry under the pointer, as a left click would (a file already among
// several selected keeps them all selected), and offers what can be done with it. The menus are
// popups: they never hold the window's thread in a loop of their own.
class ListMenus : public QObject {
  Q_OBJECT

 public:
  ListMenus(toolkit::FileList* files, toolkit::DirList* folders, ListMenuActions actions);

 private:
  void showFileMenu(const QPoint& point);
  void showFolderMenu(const QPoint& point);
  // Queued: an item's work waits on the network in an event loop of its own, which must not run
  // inside the menu's own handling of the click.
  void addItem(QMenu* menu, const QString& text, const std::function<void()>& action);

  toolkit::FileList* files_;
  toolkit::DirList* folders_;
  ListMenuActions actions_;
  QMenu* fileMenu_;    // a child of the file list, rebuilt for each right-click
  QMenu* folderMenu_;  // a child of the folder list
};

}  // namespace local
