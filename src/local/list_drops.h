// Remote nodes dropped on the local file list or folder list.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/file_list.h"

class QDropEvent;

namespace local {

// Takes drops of the remote tree's nodes: on the file list they go into the folder it shows, on
// the folder list into the folder dropped on (or the open one, below the entries). Anything
// else is refused.
class ListDrops : public QObject {
  Q_OBJECT

 public:
  using Download = std::function<void(const QStringList& nodeKeys, const QString& localFolder)>;
  // `download` runs after the drop has ended, from the window's event loop.
  ListDrops(toolkit::FileList* files, toolkit::DirList* folders, Download download);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString folderAt(QObject* viewport, const QDropEvent& event) const;

  toolkit::FileList* files_;
  toolkit::DirList* folders_;
  Download download_;
};

}  // namespace local
