#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zm {

// A raw image: 4 bytes per pixel in the order red, green, blue, alpha
// (not premultiplied), row by row from the top-left pixel, rows packed with
// no padding. It does not own its pixels.
struct RawIcon {
  const uint8_t* rgba;
  uint32_t width, height;
  size_t size;  // bytes: width * height * 4

  std::span<const uint8_t> bytes() const { return {rgba, size}; }
};

// The window icon built into the program: the mark, 32 x 32. The pixels are
// constant data that live as long as the process, so callers keep the
// pointer rather than copying them.
RawIcon default_window_icon();

// The mark drawn for one size of window icon: a PNG file's bytes, constant
// data that lives as long as the process.
struct EncodedIcon {
  uint32_t size;  // width and height in pixels
  std::span<const uint8_t> png;
};

// The mark at each size desktops draw window icons at, 16 to 256 pixels
// square, smallest first: each size is drawn for itself, so that no desktop
// has to scale a small one up (blurred) or a large one down (thin lines lost).
std::span<const EncodedIcon> window_icon_sizes();

}  // namespace zm
