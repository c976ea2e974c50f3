// Remote nodes dropped on the local file list or folder list.
#include "local/list_drops.h"

#include <QDropEvent>
#include <QMimeData>

#include "platform/toolkit/drag_data.h"

namespace local {

ListDrops::ListDrops(toolkit::FileList* files, toolkit::DirList* folders, Download download)
    : QObject(files), files_(files), folders_(folders), download_(std::move(download)) {
  for (QListWidget* list : {static_cast<QListWidget*>(files), static_cast<QListWidget*>(folders)}) {
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    // A scroll area's drag events arrive at its viewport, so the filter watches that widget, and
    // folderAt() tells the two lists apart by it.
    list->viewport()->installEventFilter(this);
  }
}

QString ListDrops::folderAt(QObject* viewport, const QDropEvent& event) const {
  if (viewport == files_->viewport()) return files_->path();
  const QListWidgetItem* entry = folders_->itemAt(event.position().toPoint());
  return entry ? entry->data(toolkit::DirList::kPathRole).toString() : folders_->path();
}

bool ListDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  // Drag-enter and drag-move events derive from QDropEvent, so one cast serves all three types.
  auto* drop = static_cast<QDropEvent*>(event);
  const std::optional<QStringList> keys =
      drop->mimeData() ? toolkit::treeKeysIn(*drop->mimeData()) : std::nullopt;
  if (!keys) {
    // Returning true even for a refusal keeps the list's own drag handling from seeing the event.
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    // The folder is settled now, while the event and its position are valid; the queued call holds
    // copies and is dropped if this object dies first.
    const QString folder = folderAt(watched, *drop);
    QMetaObject::invokeMethod(
        this, [this, keys = *keys, folder] { download_(keys, folder); }, Qt::QueuedConnection);
  }
  return true;
}

}  // namespace local
