// Local files and folders dropped on the remote tree's folder nodes.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

#include "platform/toolkit/tree_view.h"

class QDropEvent;

namespace remote {

// Takes drops of local files and folders, from the window's own lists or the desktop's file
// manager (text/uri-list of file:// URLs only), on a folder node, and hands them on with that
// node. Anything else, or a drop beside the folders, is refused.
class TreeDrops : public QObject {
  Q_OBJECT

 public:
  using Upload = std::function<void(const QStringList& localPaths, toolkit::TreeNode folder)>;
  // `upload` runs after the drop has ended, from the window's event loop: the desktop's drag
  // must not wait for the transfer.
  TreeDrops(toolkit::TreeView* tree, Upload upload);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The folder node a drop at the event's place would go into, with its paths; a null node
  // when the drop is refused.
  toolkit::TreeNode folderFor(const QDropEvent& event, QStringList* paths) const;

  toolkit::TreeView* tree_;
  Upload upload_;
};

}  // namespace remote
