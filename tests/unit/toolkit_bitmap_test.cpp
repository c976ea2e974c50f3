// Our bitmap and icon decoding, with Qt's own readers as the judge of what a file shows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/dib_decoder.h"

namespace {

using toolkit::dib::Image;

struct Colour {
  unsigned char red, green, blue;
};

// A ".bmp" file as Windows writes it: file header, 40-byte information header, palette, rows.
QByteArray bitmapFile(int bits, int width, int height, const std::vector<Colour>& palette,
                      const QByteArray& rows, std::uint32_t compression = 0) {
  QByteArray info;
  auto put32 = [](QByteArray& to, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) to.append(char(value >> shift));
  };
  auto put16 = [](QByteArray& to, std::uint16_t value) {
    to.append(char(value)).append(char(value >> 8));
  };
  put32(info, 40);
  put32(info, std::uint32_t(width));
  put32(info, std::uint32_t(height));
  put16(info, 1);
  put16(info, std::uint16_t(bits));
  put32(info, compression);
  put32(info, std::uint32_t(rows.size()));
  put32(info, 2835);
  put32(info, 2835);
  put32(info, std::uint32_t(palette.size()));
  put32(info, 0);
  for (const Colour& colour : palette) {
    info.append(char(colour.blue)).append(char(colour.green)).append(char(colour.red)).append('\0');
  }
  const std::uint32_t offset = 14 + std::uint32_t(info.size());
  QByteArray file("BM");
  put32(file, offset + std::uint32_t(rows.size()));
  put32(file, 0);
  put32(file, offset);
  return file + info + rows;
}

std::span<const unsigned char> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())};
}

std::optional<Image> decodeBitmap(const QByteArray& file) {
  return toolkit::dib::decode(bytesOf(file), toolkit::dib::bitmapLayout(bytesOf(file)));
}

std::optional<Image> decodeIcon(const QByteArray& file) {
  return toolkit::dib::decode(bytesOf(file), toolkit::dib::iconLayout(bytesOf(file)));
}

QImage qtRead(const QByteArray& data, const char* format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_ARGB32);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every pixel as Qt reads it; with `maskedOnly`, transparent pixels need only be transparent.
void expectSameAsQt(const Image& ours, const QImage& theirs, bool maskedOnly = false) {
  ASSERT_FALSE(theirs.isNull());
  const int width = ours.layout.width;
  ASSERT_EQ(width, theirs.width());
  ASSERT_EQ(ours.layout.height, theirs.height());
  for (int y = 0; y < ours.layout.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb expected = theirs.pixel(x, y);
      const std::uint32_t got = ours.argb[std::size_t(y) * width + x];
      if (maskedOnly && qAlpha(expected) == 0) {
        EXPECT_EQ(got >> 24, 0u) << "at " << x << "," << y;
      } else {
        EXPECT_EQ(got, expected) << "at " << x << "," << y;
      }
    }
  }
}

const std::vector<Colour> kFour{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

struct BitmapCase {
  std::string name;
  QByteArray file;
};

// Odd widths, so every row ends in padding; both row orders; every depth we decode.
std::vector<BitmapCase> bitmapCases() {
  return {
      {"mono_9_wide", bitmapFile(1, 9, 2, {{0, 0, 0}, {250, 240, 230}},
                                 QByteArray::fromHex("aa800000"
                                                     "55000000"))},
      {"nibbles_3_wide_top_down", bitmapFile(4, 3, -2, kFour,
                                             QByteArray::fromHex("01200000"
                                                                 "32100000"))},
      {"indexed_3_wide", bitmapFile(8, 3, 2, kFour,
                                    QByteArray::fromHex("00010200"
                                                        "03020100"))},
      {"rgb_3_wide", bitmapFile(24, 3, 2, {},
                                QByteArray::fromHex("010203040506070809000000"
                                                    "0a0b0c0d0e0f101112000000"))},
      {"rgbx_top_down", bitmapFile(32, 2, -2, {},
                                   QByteArray::fromHex("01020300040506ff"
                                                       "0708090a0b0c0d0e"))},
  };
}

class BitmapDecoding : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapDecoding, ShowsWhatQtShows) {
  const auto ours = decodeBitmap(GetParam().file);
  ASSERT_TRUE(ours.has_value());
  EXPECT_FALSE(ours->layout.hasAlpha());
  expectSameAsQt(*ours, qtRead(GetParam().file, "bmp"));
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapDecoding, testing::ValuesIn(bitmapCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BitmapDecoding, TheProgramsOwnPicturesShowWhatQtShows) {
  for (const char* name : {"background.bmp", "open.bmp", "closed.bmp", "leaf.bmp", "root.bmp"}) {
    SCOPED_TRACE(name);
    const QByteArray file = readFile(QStringLiteral(VANTREO_SOURCE_DIR "/assets/") + name);
    const auto ours = decodeBitmap(file);
    ASSERT_TRUE(ours.has_value());
    const QImage theirs = qtRead(file, "bmp");
    expectSameAsQt(*ours, theirs);
    const QImage read = toolkit::readBitmap(QStringLiteral(VANTREO_SOURCE_DIR "/assets/") + name)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(read, theirs);
  }
}

TEST(BitmapDecoding, IndexPastThePaletteReadsAsBlack) {
  const auto ours = decodeBitmap(bitmapFile(8, 2, 1, {{9, 9, 9}}, QByteArray::fromHex("00050000")));
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(ours->argb, (std::vector<std::uint32_t>{0xFF090909u, 0xFF000000u}));
}

// What the decoder turns down: what it does not know goes to Qt, what is broken gives nothing.
TEST(BitmapDecoding, RefusesWhatItCannotReadWhole) {
  const QByteArray good = bitmapFile(24, 3, 2, {}, QByteArray(24, '\x7f'));
  QByteArray wrongMagic = good;
  wrongMagic[0] = 'X';
  QByteArray twoPlanes = good;
  twoPlanes[26] = 2;
  const std::vector<std::pair<std::string, QByteArray>> refused{
      {"empty", QByteArray()},
      {"header only", good.left(30)},
      {"rows cut short", good.left(good.size() - 1)},
      {"not BM", wrongMagic},
      {"two planes", twoPlanes},
      {"no width", bitmapFile(24, 0, 2, {}, QByteArray(24, '\0'))},
      {"too tall", bitmapFile(1, 1, 1 << 20, {}, QByteArray(64, '\0'))},
      {"run-length coded", bitmapFile(8, 2, 1, kFour, QByteArray::fromHex("02010001"), 1)},
      {"palette past the file", bitmapFile(8, 1, 1, {}, QByteArray::fromHex("00000000"))},
  };
  ASSERT_TRUE(decodeBitmap(good).has_value());
  for (const auto& [name, file] : refused) {
    EXPECT_FALSE(decodeBitmap(file).has_value()) << name;
  }
}

TEST(BitmapReading, AFormOnlyQtKnowsIsStillRead) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("rle.bmp"));
  const QByteArray runLength = bitmapFile(8, 2, 1, kFour, QByteArray::fromHex("020100000001"), 1);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(runLength);
  file.close();
  const QImage picture = toolkit::readBitmap(path).toImage();
  ASSERT_EQ(picture.size(), QSize(2, 1));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(picture.pixel(1, 0), qRgb(0, 255, 0));
}

TEST(IconDecoding, TheProgramsIconShowsWhatQtShowsWithItsMask) {
  const QByteArray file = readFile(QStringLiteral(VANTREO_SOURCE_DIR "/assets/vantreo.ico"));
  const auto ours = decodeIcon(file);
  ASSERT_TRUE(ours.has_value());
  EXPECT_TRUE(ours->layout.hasAlpha());
  const QImage theirs = qtRead(file, "ico");
  expectSameAsQt(*ours, theirs, /*maskedOnly=*/true);
  int transparent = 0;
  for (std::uint32_t pixel : ours->argb) transparent += pixel >> 24 == 0;
  EXPECT_GT(transparent, 0) << "the mask was not applied";
  EXPECT_FALSE(toolkit::readIcon(QStringLiteral(VANTREO_SOURCE_DIR "/assets/vantreo.ico"))
                   .pixmap(32, 32)
                   .isNull());
}

TEST(IconDecoding, RefusesABrokenIcon) {
  const QByteArray file = readFile(QStringLiteral(VANTREO_SOURCE_DIR "/assets/vantreo.ico"));
  ASSERT_FALSE(file.isEmpty());
  QByteArray notIcon = file;
  notIcon[2] = 2;  // a cursor file
  for (const QByteArray& broken : {file.left(file.size() - 1), notIcon, file.left(21)}) {
    EXPECT_FALSE(decodeIcon(broken).has_value());
  }
}

}  // namespace
