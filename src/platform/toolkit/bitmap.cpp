#include "platform/toolkit/bitmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "platform/toolkit/dib_decoder.h"

namespace toolkit {

namespace {

// A file's bytes, mapped where it can be (the program's own uncompressed pictures are then
// read in place), else read.
class FileBytes {
 public:
  explicit FileBytes(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly)) return;
    if (const uchar* mapped = file_.map(0, file_.size())) {
      bytes_ = {mapped, static_cast<std::size_t>(file_.size())};
      return;
    }
    copy_ = file_.readAll();
    bytes_ = {reinterpret_cast<const uchar*>(copy_.constData()),
              static_cast<std::size_t>(copy_.size())};
  }
  bool isOpen() const { return file_.isOpen(); }
  dib::Bytes bytes() const { return bytes_; }
  QFile& file() { return file_; }

 private:
  QFile file_;
  QByteArray copy_;
  dib::Bytes bytes_;
};

// Decoded straight into the picture's own memory: no copy of a large background.
QPixmap toPixmap(dib::Bytes bytes, const dib::Layout& layout) {
  QImage image(layout.width, layout.height,
               layout.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  dib::decodeInto(bytes, layout, reinterpret_cast<std::uint32_t*>(image.bits()),
                  static_cast<std::size_t>(image.bytesPerLine()) / sizeof(std::uint32_t));
  return QPixmap::fromImage(std::move(image));
}

}  // namespace

QPixmap readBitmap(const QString& path) {
  FileBytes file(path);
  if (!file.isOpen()) return {};
  if (const auto layout = dib::bitmapLayout(file.bytes())) return toPixmap(file.bytes(), *layout);
  file.file().seek(0);
  QImageReader reader(&file.file(), "bmp");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

QIcon readIcon(const QString& path) {
  FileBytes file(path);
  if (!file.isOpen()) return {};
  if (const auto layout = dib::iconLayout(file.bytes()))
    return QIcon(toPixmap(file.bytes(), *layout));
  return QIcon(path);
}

}  // namespace toolkit
