// The file list: the visible files of one folder, one of which the user may select.
#pragma once

#include <QListWidget>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace toolkit {

class FileList : public QListWidget {
  Q_OBJECT

 public:
  // Shows `startFolder`, or the process's current folder when it is empty.
  explicit FileList(QWidget* parent = nullptr, const QString& startFolder = QString());

  // The folder whose files are listed: absolute and clean.
  QString path() const;

  // Lists the folder's files (no folders, no hidden files), sorted by name. The path is taken
  // either way, so it always names the folder the list stands for; when the folder cannot be
  // read the list is emptied and false is returned.
  bool setPath(const QString& path);

  // The selected file's name without folder; empty when no file is selected. A name that is no
  // UTF-8 keeps its bytes (platform/text/escaped_utf8.h); its row shows it readable. Where the
  // list lets the user select several, the first one selected.
  QString fileName() const;
  // Every selected file's name, in the list's order.
  QStringList fileNames() const;

  // Each row's lossless name.
  static constexpr int kNameRole = Qt::UserRole;

  // Reads the folder again, keeping the selected file selected while it still exists.
  void refresh();

 protected:
  // A drag of files carries their paths as the desktop's file URLs.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

 private:
  bool fill();

  QString path_;
};

}  // namespace toolkit
