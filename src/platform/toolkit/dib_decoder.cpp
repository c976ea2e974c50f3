// Bitmap and icon decoding for the forms the program's own pictures use. Qt's reader would
// first look through every image plugin on the machine, which costs more at start-up than
// decoding the pictures.
#include "platform/toolkit/dib_decoder.h"

#include <cstdlib>

namespace toolkit::dib {

namespace {

constexpr std::int64_t kMaxSide = 1 << 15;
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kIconEntryAt = 6;

using Bytes = std::span<const unsigned char>;

std::optional<std::uint32_t> readU32(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::optional<std::uint16_t> readU16(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The Windows information header (40 bytes or one of its longer successors).
struct InfoHeader {
  std::int64_t width = 0;
  std::int64_t rows = 0;
  bool topDown = false;
  int bits = 0;
  std::size_t colours = 0;
  std::size_t paletteAt = 0;
};

bool supportedBits(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

std::optional<InfoHeader> readInfoHeader(Bytes bytes, std::size_t at) {
  const auto size = readU32(bytes, at);
  const auto used = readU32(bytes, at + 32);              // the last field of the 40-byte header
  if (!size || !used || *size < 40) return std::nullopt;  // OS/2 headers go to Qt
  const auto width = static_cast<std::int32_t>(*readU32(bytes, at + 4));
  const auto height = static_cast<std::int32_t>(*readU32(bytes, at + 8));
  const int planes = *readU16(bytes, at + 12);
  const int bits = *readU16(bytes, at + 14);
  const std::uint32_t compression = *readU32(bytes, at + 16);
  const std::int64_t rows = std::llabs(std::int64_t{height});
  if (planes != 1 || compression != 0 || !supportedBits(bits)) return std::nullopt;
  if (width < 1 || width > kMaxSide || rows < 1 || rows > kMaxSide) return std::nullopt;
  InfoHeader header{width, rows, height < 0, bits, 0, at + *size};
  if (bits <= 8) {
    header.colours = *used == 0 ? std::size_t{1} << bits : *used;
    if (header.colours > (std::size_t{1} << bits)) return std::nullopt;
  }
  return header;
}

std::size_t rowBytes(std::int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

bool fits(Bytes bytes, std::size_t at, std::size_t length) {
  return at <= bytes.size() && bytes.size() - at >= length;
}

std::vector<std::uint32_t> readPalette(Bytes bytes, const InfoHeader& header) {
  std::vector<std::uint32_t> palette(header.colours);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const unsigned char* entry = &bytes[header.paletteAt + 4 * i];  // blue, green, red, 0
    palette[i] = kOpaque | std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[1]) << 8 | entry[0];
  }
  return palette;
}

// One stored row into pixels; an index past the palette reads as black.
void decodeRow(const unsigned char* row, const InfoHeader& header,
               const std::vector<std::uint32_t>& palette, std::uint32_t* out) {
  const int bits = header.bits;
  for (std::int64_t x = 0; x < header.width; ++x) {
    if (bits >= 24) {
      const unsigned char* pixel = row + x * (bits / 8);
      out[x] = kOpaque | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
      continue;
    }
    const std::int64_t bit = x * bits;
    const int shift = 8 - bits - int(bit % 8);
    const std::size_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
    out[x] = index < palette.size() ? palette[index] : kOpaque;
  }
}

std::optional<Image> decodePixels(Bytes bytes, const InfoHeader& header, std::size_t pixelsAt) {
  const std::size_t stride = rowBytes(header.width, header.bits);
  const auto rows = static_cast<std::size_t>(header.rows);
  if (!fits(bytes, header.paletteAt, 4 * header.colours)) return std::nullopt;
  if (!fits(bytes, pixelsAt, stride * rows)) return std::nullopt;
  const std::vector<std::uint32_t> palette = readPalette(bytes, header);
  Image image{int(header.width), int(rows), false, {}};
  image.argb.resize(static_cast<std::size_t>(header.width) * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t stored = header.topDown ? y : rows - 1 - y;
    decodeRow(&bytes[pixelsAt + stored * stride], header, palette, &image.argb[y * header.width]);
  }
  return image;
}

// An icon's mask follows its pixels, bottom row first: a set bit is a transparent pixel.
bool applyMask(Bytes bytes, std::size_t maskAt, Image& image) {
  const std::size_t stride = rowBytes(image.width, 1);
  const auto rows = static_cast<std::size_t>(image.height);
  if (!fits(bytes, maskAt, stride * rows)) return false;
  for (std::size_t y = 0; y < rows; ++y) {
    const unsigned char* row = &bytes[maskAt + (rows - 1 - y) * stride];
    for (int x = 0; x < image.width; ++x) {
      if (row[x / 8] & (0x80 >> (x % 8))) image.argb[y * image.width + x] = 0;
    }
  }
  image.hasAlpha = true;
  return true;
}

}  // namespace

std::optional<Image> decodeBitmapFile(Bytes bytes) {
  if (bytes.size() < kFileHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const auto header = readInfoHeader(bytes, kFileHeaderBytes);
  if (!header) return std::nullopt;
  return decodePixels(bytes, *header, *readU32(bytes, 10));
}

std::optional<Image> decodeIconFile(Bytes bytes) {
  const auto reserved = readU16(bytes, 0);
  const auto type = readU16(bytes, 2);
  const auto count = readU16(bytes, 4);
  const auto length = readU32(bytes, kIconEntryAt + 8);
  const auto offset = readU32(bytes, kIconEntryAt + 12);
  if (!offset || *reserved != 0 || *type != 1 || *count == 0) return std::nullopt;
  if (!fits(bytes, *offset, *length)) return std::nullopt;
  const Bytes picture = bytes.subspan(*offset, *length);
  auto header = readInfoHeader(picture, 0);
  // The stored height counts the mask's rows too; 32-bit pictures carry alpha of their own.
  if (!header || header->topDown || header->rows % 2 != 0 || header->bits == 32)
    return std::nullopt;
  header->rows /= 2;
  const std::size_t pixelsAt = header->paletteAt + 4 * header->colours;
  auto image = decodePixels(picture, *header, pixelsAt);
  const std::size_t maskAt = pixelsAt + rowBytes(header->width, header->bits) * header->rows;
  if (!image || !applyMask(picture, maskAt, *image)) return std::nullopt;
  return image;
}

}  // namespace toolkit::dib
