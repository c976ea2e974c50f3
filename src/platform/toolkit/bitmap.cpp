#include "platform/toolkit/bitmap.h"

#include <QFile>
#include <QImageReader>

namespace toolkit {

QPixmap readBitmap(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace toolkit
