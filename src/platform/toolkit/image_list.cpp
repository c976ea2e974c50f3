// The image list: pictures kept by key, in the order added.
#include "platform/toolkit/image_list.h"

namespace toolkit {

void ImageList::add(const QString& key, const QPixmap& picture) {
  // A key already present keeps its first picture and its place; the new picture is ignored.
  if (positions_.contains(key)) return;
  // The size before the append is the index the new entry is about to get: 0 for the first, 1 for
  // the second. Appending first would point one past it.
  positions_.insert(key, entries_.size());
  entries_.append({key, picture, picture.isNull() ? QIcon() : QIcon(picture)});
}

QPixmap ImageList::picture(const QString& key) const {
  const auto found = positions_.constFind(key);
  // An unknown key and a stored null picture both come back null; contains() tells them apart.
  return found == positions_.cend() ? QPixmap() : entries_.at(*found).picture;
}

QIcon ImageList::icon(const QString& key) const {
  const auto found = positions_.constFind(key);
  return found == positions_.cend() ? QIcon() : entries_.at(*found).icon;
}

bool ImageList::contains(const QString& key) const {
  return positions_.contains(key);
}

int ImageList::count() const {
  return static_cast<int>(entries_.size());
}

QStringList ImageList::keys() const {
  QStringList result;
  result.reserve(entries_.size());
  for (const Entry& entry : entries_) result.append(entry.key);
  return result;
}

QSize ImageList::pictureSize() const {
  // The first entry's size stands for the whole list.
  return entries_.isEmpty() ? QSize() : entries_.first().picture.size();
}

}  // namespace toolkit
