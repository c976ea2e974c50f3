// The folder list: the open folder's ancestors and subfolders, read synchronously.
#pragma once

#include <QIcon>
#include <QListWidget>
#include <QMimeData>
#include <QString>

namespace toolkit {

class DirList : public QListWidget {
  Q_OBJECT

 public:
  // Shows `startFolder`, or the process's current folder when it is empty.
  explicit DirList(QWidget* parent = nullptr, const QString& startFolder = QString());

  // The open folder: absolute and clean.
  QString path() const;

  // Opens the folder (a drive name such as "c:" means "/"; a relative path is taken from the
  // open folder). Fails, changing nothing and raising nothing, when the folder does not exist
  // or cannot be read. On success `changed` is raised at once, inside this call.
  bool setPath(const QString& path);
  // Reads the open folder's subfolders again, raising nothing.
  void refresh();

  // Item data role holding each entry's full path.
  static constexpr int kPathRole = Qt::UserRole;
  // Item data role holding each entry's indentation level (0 for "/").
  static constexpr int kLevelRole = Qt::UserRole + 1;

 signals:
  // Raised when the user opens a folder or code sets one.
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A drag of a folder carries its path as the desktop's file URL.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fill();
  void bringOpenFolderIntoView();
  void openItem(QListWidgetItem* item);

  const QIcon openIcon_;    // the open folder and its ancestors
  const QIcon closedIcon_;  // its subfolders
  QString path_;
  int openRow_ = 0;  // the open folder's entry, below its ancestors
};

}  // namespace toolkit
