// libFuzzer target: the bitmap and icon decoders, which read the tree pictures that anyone may
// put in the program's working directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/toolkit/dib_decoder.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void check(const std::optional<toolkit::dib::Image>& image, std::size_t inputSize) {
  if (!image) return;
  const toolkit::dib::Layout& layout = image->layout;
  require(layout.width > 0 && layout.height > 0, "an empty picture");
  require(image->argb.size() == std::size_t(layout.width) * std::size_t(layout.height),
          "pixel count differs from width times height");
  // Every stored row is in the input: at least one bit per pixel.
  require(image->argb.size() <= inputSize * 8, "more pixels than the input can hold");
  if (!layout.hasAlpha()) {
    for (std::uint32_t pixel : image->argb)
      require(pixel >> 24 == 0xFF, "a bitmap pixel not opaque");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  check(toolkit::dib::decode(bytes, toolkit::dib::bitmapLayout(bytes)), size);
  check(toolkit::dib::decode(bytes, toolkit::dib::iconLayout(bytes)), size);
  return 0;
}
