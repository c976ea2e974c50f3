// The image list: pictures kept by key, in the order added, for the tree view to show.
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace toolkit {

class ImageList {
 public:
  // A key already in the list keeps its first picture, as a tree node keeps its first key.
  void add(const QString& key, const QPixmap& picture);

  // A null pixmap (or null icon) when the key is unknown.
  QPixmap picture(const QString& key) const;
  QIcon icon(const QString& key) const;

  bool contains(const QString& key) const;
  int count() const;
  QStringList keys() const;

  // The size of the first picture added: a view shows every picture of the list at that size.
  // Invalid while the list is empty.
  QSize pictureSize() const;

 private:
  struct Entry {
    QString key;
    QPixmap picture;
    // Made once, so that the nodes showing a picture share one icon instead of one each.
    QIcon icon;
  };

  QList<Entry> entries_;
  QHash<QString, qsizetype> positions_;
};

}  // namespace toolkit
