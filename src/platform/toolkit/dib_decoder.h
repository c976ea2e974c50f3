// Decoding the plain forms of Windows bitmaps and icons, without Qt's image plugins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace toolkit::dib {

using Bytes = std::span<const unsigned char>;

// Where a picture's parts lie in its file, every part checked to be there whole.
struct Layout {
  int width = 0;
  int height = 0;
  int bits = 0;
  bool topDown = false;
  std::size_t colours = 0;
  std::size_t paletteAt = 0;
  std::size_t pixelsAt = 0;
  std::optional<std::size_t> maskAt;  // an icon's; bitmaps are opaque

  bool hasAlpha() const { return maskAt.has_value(); }
};

// A ".bmp" file with a Windows information header, uncompressed, at 1, 4, 8, 24 or 32 bits
// per pixel, bottom-up or top-down. Anything else, damaged or cut short gives nothing.
std::optional<Layout> bitmapLayout(Bytes file);

// The first picture of an ".ico" file whose picture is such a bitmap (not 32 bits), with its mask.
std::optional<Layout> iconLayout(Bytes file);

// Writes the picture, top row first, as 0xAARRGGBB pixels with `rowPixels` from one row to the
// next. `layout` must come from the same bytes.
void decodeInto(Bytes file, const Layout& layout, std::uint32_t* pixels, std::size_t rowPixels);

// The decoded picture alone, for callers without a picture buffer of their own.
struct Image {
  Layout layout;
  std::vector<std::uint32_t> argb;
};
std::optional<Image> decode(Bytes file, const std::optional<Layout>& layout);

}  // namespace toolkit::dib
