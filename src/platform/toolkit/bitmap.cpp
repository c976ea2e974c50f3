#include "platform/toolkit/bitmap.h"

#include <QImageReader>

namespace toolkit {

QPixmap readBitmap(const QString& path) {
  QImageReader reader(path, "bmp");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace toolkit
