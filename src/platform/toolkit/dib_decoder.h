// Decoding the plain forms of Windows bitmaps and icons, without Qt's image plugins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace toolkit::dib {

// Pixels top row first, each 0xAARRGGBB; bitmaps are opaque.
struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<std::uint32_t> argb;
};

// A ".bmp" file with a Windows information header, uncompressed, at 1, 4, 8, 24 or 32 bits
// per pixel, bottom-up or top-down. Anything else, damaged or cut short gives nothing.
std::optional<Image> decodeBitmapFile(std::span<const unsigned char> bytes);

// The first picture of an ".ico" file whose picture is such a bitmap, with its mask as alpha.
std::optional<Image> decodeIconFile(std::span<const unsigned char> bytes);

}  // namespace toolkit::dib
