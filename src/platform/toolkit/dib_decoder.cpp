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

std::optional<std::uint32_t> readU32(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::optional<std::uint16_t> readU16(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

bool fits(Bytes bytes, std::size_t at, std::size_t length) {
  return at <= bytes.size() && bytes.size() - at >= length;
}

std::size_t rowBytes(std::int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

bool supportedBits(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// The Windows information header (40 bytes or one of its longer successors) at `at`, with the
// palette that follows it. Pixels and mask are placed by the caller.
std::optional<Layout> readInfoHeader(Bytes bytes, std::size_t at) {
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
  Layout layout;
  layout.width = int(width);
  layout.height = int(rows);
  layout.bits = bits;
  layout.topDown = height < 0;
  layout.paletteAt = at + *size;
  if (bits <= 8) {
    layout.colours = *used == 0 ? std::size_t{1} << bits : *used;
    if (layout.colours > (std::size_t{1} << bits)) return std::nullopt;
  }
  if (!fits(bytes, layout.paletteAt, 4 * layout.colours)) return std::nullopt;
  return layout;
}

bool pixelsFit(Bytes bytes, const Layout& layout) {
  return fits(bytes, layout.pixelsAt, rowBytes(layout.width, layout.bits) * layout.height);
}

std::vector<std::uint32_t> readPalette(Bytes bytes, const Layout& layout) {
  std::vector<std::uint32_t> palette(layout.colours);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const unsigned char* entry = &bytes[layout.paletteAt + 4 * i];  // blue, green, red, 0
    palette[i] = kOpaque | std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[1]) << 8 | entry[0];
  }
  return palette;
}

// One stored row into pixels; an index past the palette reads as black.
void decodeRow(const unsigned char* row, const Layout& layout,
               const std::vector<std::uint32_t>& palette, std::uint32_t* out) {
  const int bits = layout.bits;
  for (std::int64_t x = 0; x < layout.width; ++x) {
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

// An icon's mask, bottom row first: a set bit is a transparent pixel.
void applyMask(Bytes bytes, const Layout& layout, std::uint32_t* pixels, std::size_t rowPixels) {
  const std::size_t stride = rowBytes(layout.width, 1);
  const auto rows = static_cast<std::size_t>(layout.height);
  for (std::size_t y = 0; y < rows; ++y) {
    const unsigned char* row = &bytes[*layout.maskAt + (rows - 1 - y) * stride];
    for (int x = 0; x < layout.width; ++x) {
      if (row[x / 8] & (0x80 >> (x % 8))) pixels[y * rowPixels + x] = 0;
    }
  }
}

}  // namespace

std::optional<Layout> bitmapLayout(Bytes file) {
  if (file.size() < kFileHeaderBytes || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  auto layout = readInfoHeader(file, kFileHeaderBytes);
  if (!layout) return std::nullopt;
  layout->pixelsAt = *readU32(file, 10);
  if (!pixelsFit(file, *layout)) return std::nullopt;
  return layout;
}

std::optional<Layout> iconLayout(Bytes file) {
  const auto reserved = readU16(file, 0);
  const auto type = readU16(file, 2);
  const auto count = readU16(file, 4);
  const auto length = readU32(file, kIconEntryAt + 8);
  const auto offset = readU32(file, kIconEntryAt + 12);
  if (!offset || *reserved != 0 || *type != 1 || *count == 0) return std::nullopt;
  if (!fits(file, *offset, *length)) return std::nullopt;
  // Checked within the picture's own bytes, then placed in the file's.
  const Bytes picture = file.subspan(*offset, *length);
  auto layout = readInfoHeader(picture, 0);
  // The stored height counts the mask's rows too; 32-bit pictures carry alpha of their own.
  if (!layout || layout->topDown || layout->height % 2 != 0 || layout->bits == 32) {
    return std::nullopt;
  }
  layout->height /= 2;
  layout->pixelsAt = layout->paletteAt + 4 * layout->colours;
  const std::size_t maskAt =
      layout->pixelsAt + rowBytes(layout->width, layout->bits) * layout->height;
  if (!pixelsFit(picture, *layout)) return std::nullopt;
  if (!fits(picture, maskAt, rowBytes(layout->width, 1) * layout->height)) return std::nullopt;
  layout->paletteAt += *offset;
  layout->pixelsAt += *offset;
  layout->maskAt = maskAt + *offset;
  return layout;
}

void decodeInto(Bytes file, const Layout& layout, std::uint32_t* pixels, std::size_t rowPixels) {
  const std::size_t stride = rowBytes(layout.width, layout.bits);
  const auto rows = static_cast<std::size_t>(layout.height);
  const std::vector<std::uint32_t> palette = readPalette(file, layout);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t stored = layout.topDown ? y : rows - 1 - y;
    decodeRow(&file[layout.pixelsAt + stored * stride], layout, palette, &pixels[y * rowPixels]);
  }
  if (layout.maskAt) applyMask(file, layout, pixels, rowPixels);
}

std::optional<Image> decode(Bytes file, const std::optional<Layout>& layout) {
  if (!layout) return std::nullopt;
  Image image{*layout, {}};
  image.argb.resize(std::size_t(layout->width) * std::size_t(layout->height));
  decodeInto(file, *layout, image.argb.data(), std::size_t(layout->width));
  return image;
}

}  // namespace toolkit::dib
