// Local files and folders dropped on the remote tree's folder nodes.
#include "remote/tree_drops.h"

#include <QDropEvent>
#include <QMimeData>

#include "platform/toolkit/drag_data.h"

namespace remote {

TreeDrops::TreeDrops(toolkit::TreeView* tree, Upload upload)
    : QObject(tree), tree_(tree), upload_(std::move(upload)) {
  tree_->setAcceptDrops(true);
  tree_->viewport()->setAcceptDrops(true);
  tree_->viewport()->installEventFilter(this);
}

toolkit::TreeNode TreeDrops::folderFor(const QDropEvent& event, QStringList* paths) const {
  if (!event.mimeData()) return {};
  const std::optional<QStringList> local = toolkit::localPathsIn(*event.mimeData());
  if (!local) return {};
  const toolkit::TreeNode node = tree_->nodeAtPoint(event.position().toPoint());
  // A link may lead to a folder; a Put into it is tried as into any folder.
  if (!node || node.kind() == toolkit::NodeKind::File) return {};
  *paths = *local;
  return node;
}

bool TreeDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  QStringList paths;
  const toolkit::TreeNode folder = folderFor(*drop, &paths);
  // A drag enters anywhere (it may move on to a folder); it is taken only over one.
  const QMimeData* data = drop->mimeData();
  if (type == QEvent::DragEnter && data && toolkit::localPathsIn(*data)) {
    drop->acceptProposedAction();
  } else if (!folder) {
    drop->ignore();
  } else {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  }
  if (type == QEvent::Drop && folder) {
    QMetaObject::invokeMethod(
        this, [this, paths, folder] { upload_(paths, folder); }, Qt::QueuedConnection);
  }
  return true;
}

}  // namespace remote
