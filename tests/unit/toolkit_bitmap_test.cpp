// Reading the program's pictures: its own files read at their sizes, the icon with its mask,
// and a missing or foreign file read as no picture, so callers can fall back.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.h"

namespace {

QString asset(const char* name) {
  return QStringLiteral(VANTREO_SOURCE_DIR "/assets/") + QLatin1String(name);
}

TEST(BitmapReading, TheProgramsOwnPicturesReadAtTheirSizes) {
  const std::vector<std::pair<const char*, QSize>> rows = {
      {"open.bmp", {16, 16}}, {"closed.bmp", {16, 16}},       {"leaf.bmp", {16, 16}},
      {"root.bmp", {16, 16}}, {"background.bmp", {563, 250}},
  };
  for (const auto& [name, size] : rows) {
    EXPECT_EQ(toolkit::readBitmap(asset(name)).size(), size) << name;
  }
}

TEST(BitmapReading, APictureWrittenByAnotherProgramKeepsItsPixels) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("leaf.bmp"));
  QImage drawn(3, 2, QImage::Format_RGB32);  // odd width: every row ends in padding
  drawn.fill(Qt::blue);
  drawn.setPixel(2, 1, qRgb(200, 100, 50));
  ASSERT_TRUE(drawn.save(path, "BMP"));
  const QImage read = toolkit::readBitmap(path).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(read, drawn);
}

// Each of these must give a null picture: the tree then shows its built-in copy.
TEST(BitmapReading, WhatIsNoBitmapReadsAsNoPicture) {
  QTemporaryDir folder;
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(folder.filePath(QStringLiteral("png.bmp")), "PNG"));
  QFile real(asset("leaf.bmp"));
  ASSERT_TRUE(real.open(QIODevice::ReadOnly));
  const std::vector<std::pair<std::string, QString>> rows = {
      {"missing", folder.filePath(QStringLiteral("missing.bmp"))},
      {"empty", write("empty.bmp", QByteArray())},
      {"text", write("text.bmp", "not a bitmap")},
      {"only the headers", write("short.bmp", real.readAll().left(54))},
      {"a PNG under a bitmap's name", folder.filePath(QStringLiteral("png.bmp"))},
      {"a folder", folder.path()},
  };
  for (const auto& [label, path] : rows) {
    EXPECT_TRUE(toolkit::readBitmap(path).isNull()) << label;
  }
}

TEST(IconReading, TheProgramsIconReadsWithItsMask) {
  const QIcon icon = toolkit::readIcon(asset("vantreo.ico"));
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(32, 32).toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  int transparent = 0;
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      transparent += alpha == 0;
      opaque += alpha == 255;
    }
  }
  EXPECT_GT(transparent, 0) << "the mask was not applied";
  EXPECT_GT(opaque, 0);
}

// The window shows the PNG twin, which Qt reads without an image plug-in: it must be the same
// picture, transparency included.
TEST(IconReading, ThePngTwinHasTheIconsPixels) {
  const QIcon ico = toolkit::readIcon(asset("vantreo.ico"));
  const QIcon png = toolkit::readIcon(asset("vantreo.png"), "png");
  ASSERT_FALSE(png.isNull());
  const auto pixels = [](const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_EQ(pixels(png), pixels(ico));
}

TEST(IconReading, WhatIsNoIconReadsAsNoIcon) {
  QTemporaryDir folder;
  EXPECT_TRUE(toolkit::readIcon(folder.filePath(QStringLiteral("missing.ico"))).isNull());
  EXPECT_TRUE(toolkit::readIcon(asset("leaf.bmp")).isNull()) << "a bitmap is no icon";
  EXPECT_TRUE(toolkit::readIcon(asset("leaf.bmp"), "png").isNull()) << "a bitmap is no PNG";
}

}  // namespace
