#include "platform/toolkit/bitmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace toolkit {

namespace {

// The format is named and guessing is off: a guess would have every image plugin on the
// machine loaded to look at the file, and a file of another format under the picture's name
// is no picture of ours. A missing file is the usual case for the tree's pictures (they fall
// back to built-in copies), so it is told apart here, before the reader would warn about it.
QImage readImage(const QString& path, const char* format) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&file, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

QPixmap readBitmap(const QString& path) {
  return QPixmap::fromImage(readImage(path, "bmp"));
}

QIcon readIcon(const QString& path, const char* format) {
  const QImage image = readImage(path, format);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace toolkit
