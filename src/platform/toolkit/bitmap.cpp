#include "platform/toolkit/bitmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "platform/toolkit/dib_decoder.h"

namespace toolkit {

namespace {

std::span<const unsigned char> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const unsigned char*>(data.constData()),
          static_cast<std::size_t>(data.size())};
}

QImage toImage(const dib::Image& decoded) {
  QImage image(decoded.width, decoded.height,
               decoded.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < decoded.height; ++y) {
    std::memcpy(image.scanLine(y), &decoded.argb[std::size_t(y) * decoded.width],
                std::size_t(decoded.width) * sizeof(std::uint32_t));
  }
  return image;
}

}  // namespace

QPixmap readBitmap(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (const auto decoded = dib::decodeBitmapFile(bytesOf(data)))
    return QPixmap::fromImage(toImage(*decoded));
  file.seek(0);
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

QIcon readIcon(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  if (const auto decoded = dib::decodeIconFile(bytesOf(file.readAll())))
    return QIcon(QPixmap::fromImage(toImage(*decoded)));
  return QIcon(path);
}

}  // namespace toolkit
