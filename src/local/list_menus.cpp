// The local lists' context menus: open, rename, move to trash, new folder; F5 reads them again.
#include "local/list_menus.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/escaped_utf8.h"
#include "platform/toolkit/in_place_editor.h"

namespace local {

namespace {

constexpr int kMaxNewFolderTries = 100;

QString parentOf(const QString& path) {
  const QString parent = path.section(QLatin1Char('/'), 0, -2);
  return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QString childPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString shown(const QString& path) {
  return withReplacementMarks(path.section(QLatin1Char('/'), -1));
}

// Qt's file calls take UTF-8 names: a name that is no UTF-8 would reach another file, or none.
bool qtCanName(const QString& path) {
  return QFile::encodeName(path).toStdString() == toAnsi(path);
}

bool isPlainLocalName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Never over an existing entry, which a plain rename would replace without a word.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the check and the rename are two steps there.
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

ListMenus::ListMenus(toolkit::FileList* files, toolkit::DirList* folders,
                     toolkit::MsgBoxFunction msgBox, ListMenuActions actions)
    : QObject(files),
      files_(files),
      folders_(folders),
      msgBox_(std::move(msgBox)),
      actions_(std::move(actions)),
      menu_(new QMenu(files)) {
  for (QListWidget* list :
       {static_cast<QListWidget*>(files_), static_cast<QListWidget*>(folders_)}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
  }
  connect(files_, &QWidget::customContextMenuRequested, this, &ListMenus::showFileMenu);
  connect(folders_, &QWidget::customContextMenuRequested, this, &ListMenus::showFolderMenu);
}

bool ListMenus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || (watched != files_ && watched != folders_)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F5 || (key->modifiers() & ~Qt::KeypadModifier)) return false;
  refresh();
  return true;
}

// Mnemonics are unique in each menu; "U" stays for Upload.
void ListMenus::showFileMenu(const QPoint& point) {
  menu_->clear();
  QListWidgetItem* item = files_->itemAt(point);
  if (item) {
    if (!item->isSelected()) files_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    addItem(QStringLiteral("&Upload"), actions_.uploadFiles);
    addEntryItems(files_,
                  childPath(files_->path(), item->data(toolkit::FileList::kNameRole).toString()));
  }
  addItem(QStringLiteral("&New folder"), [this] { newFolder(files_->path()); });
  popUp(files_, point);
}

// The open folder and its ancestors can be opened; only the subfolders below it renamed or
// moved to the trash, which would pull the folder list from under itself.
void ListMenus::showFolderMenu(const QPoint& point) {
  menu_->clear();
  QListWidgetItem* item = folders_->itemAt(point);
  if (item) {
    // Selecting a folder does not open it: the file list stays where it is.
    folders_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    addItem(QStringLiteral("&Upload folder"), actions_.uploadFolder);
    const QString path = item->data(toolkit::DirList::kPathRole).toString();
    if (path != QLatin1String("/") && parentOf(path) == folders_->path()) {
      addEntryItems(folders_, path);
    } else {
      addItem(QStringLiteral("&Open"), [this, path] { open(path); });
    }
    addItem(QStringLiteral("&New folder"), [this, path] { newFolder(path); });
  } else {
    addItem(QStringLiteral("&New folder"), [this] { newFolder(folders_->path()); });
  }
  popUp(folders_, point);
}

void ListMenus::addEntryItems(QListWidget* list, const QString& path) {
  addItem(QStringLiteral("&Open"), [this, path] { open(path); });
  addItem(QStringLiteral("&Rename"), [this, list, path] { startRename(list, path); });
  addItem(QStringLiteral("Move to &trash"), [this, path] { moveToTrash(path); });
}

void ListMenus::addItem(const QString& text, std::function<void()> action) {
  QAction* item = menu_->addAction(text);
  connect(item, &QAction::triggered, this, std::move(action), Qt::QueuedConnection);
}

void ListMenus::popUp(QListWidget* list, const QPoint& point) {
  menu_->popup(list->viewport()->mapToGlobal(point));
}

void ListMenus::open(const QString& path) {
  if (!qtCanName(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    tell(QStringLiteral("%1 could not be opened: the desktop has no program for it.")
             .arg(shown(path)));
}

void ListMenus::moveToTrash(const QString& path) {
  if (!qtCanName(path)) {
    tell(QStringLiteral("%1 was not moved to the trash: its name is no UTF-8, which the trash "
                        "can't record. Nothing was deleted.")
             .arg(shown(path)));
    return;
  }
  // Without a trash Qt would take the folder it runs in for one.
  const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!QDir().mkpath(dataFolder)) {
    tell(QStringLiteral("%1 could not be moved to the trash: there is none, and %2 can't hold "
                        "one. Nothing was deleted.")
             .arg(shown(path), withReplacementMarks(dataFolder)));
    return;
  }
  QFile entry(path);
  if (!entry.moveToTrash()) {
    tell(QStringLiteral("%1 could not be moved to the trash (%2). Nothing was deleted.")
             .arg(shown(path), entry.errorString()));
  }
  refresh();
}

// The row is looked up again: the lists may have been read again since the menu showed.
void ListMenus::startRename(QListWidget* list, const QString& path) {
  QListWidgetItem* item = itemFor(list, path);
  if (!item) return;
  auto* editor = toolkit::InPlaceEditor::open(list, list->visualItemRect(item),
                                              path.section(QLatin1Char('/'), -1));
  connect(
      editor, &toolkit::InPlaceEditor::accepted, this,
      [this, path](const QString& newName) { rename(path, newName); }, Qt::QueuedConnection);
}

void ListMenus::rename(const QString& path, const QString& newName) {
  if (newName == path.section(QLatin1Char('/'), -1)) return;
  if (!isPlainLocalName(newName)) {
    tell(QStringLiteral("\"%1\" can't be a name: a name is not empty, \".\" or \"..\", and holds "
                        "no \"/\" or NUL.")
             .arg(withReplacementMarks(newName)));
    return;
  }
  const QString target = childPath(parentOf(path), newName);
  const int error = renameWithoutReplacing(toAnsi(path), toAnsi(target));
  if (error == EEXIST) {
    tell(QStringLiteral("%1 was not renamed: %2 already exists.").arg(shown(path), shown(target)));
  } else if (error != 0) {
    tell(QStringLiteral("%1 could not be renamed: %2.")
             .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
  }
  refresh(error == 0 ? target : path);
}

// Made at once under a free name, then named in place as the desktop's file managers do. The
// folder list shows only the open folder's subfolders, so a folder made elsewhere opens the
// folder it was made in, where it can be named.
void ListMenus::newFolder(const QString& folder) {
  for (int attempt = 1; attempt <= kMaxNewFolderTries; ++attempt) {
    const QString name =
        attempt == 1 ? QStringLiteral("New folder") : QStringLiteral("New folder %1").arg(attempt);
    const QString path = childPath(folder, name);
    if (::mkdir(toAnsi(path).c_str(), 0777) == 0) {
      if (folder != folders_->path() && !folders_->setPath(folder)) return;
      refresh(path);
      startRename(folders_, path);
      return;
    }
    if (errno != EEXIST) {
      tell(QStringLiteral("No folder could be made in %1: %2.")
               .arg(withReplacementMarks(folder), QString::fromLocal8Bit(std::strerror(errno))));
      return;
    }
  }
  tell(QStringLiteral("No folder could be made in %1: every name up to \"New folder %2\" is taken.")
           .arg(withReplacementMarks(folder))
           .arg(kMaxNewFolderTries));
}

void ListMenus::refresh(const QString& select) {
  folders_->refresh();
  files_->refresh();
  if (select.isEmpty()) return;
  if (QListWidgetItem* folder = itemFor(folders_, select)) {
    folders_->setCurrentItem(folder);
    folders_->setFocus();
  } else if (QListWidgetItem* file = itemFor(files_, select)) {
    files_->setCurrentItem(file);
  }
}

QListWidgetItem* ListMenus::itemFor(QListWidget* list, const QString& path) const {
  const bool inFiles = list == files_;
  if (inFiles && parentOf(path) != files_->path()) return nullptr;
  const QString wanted = inFiles ? path.section(QLatin1Char('/'), -1) : path;
  const int role = inFiles ? toolkit::FileList::kNameRole : toolkit::DirList::kPathRole;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->data(role).toString() == wanted) return list->item(row);
  return nullptr;
}

void ListMenus::tell(const QString& text) {
  msgBox_(text, toolkit::MsgButtons::Ok);
}

}  // namespace local
