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

}  // namespace zm
