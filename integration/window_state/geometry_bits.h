#pragma once

#include <cstdint>

namespace zm {

// Which aspects of a window an operation captures or applies. It travels as an
// unsigned 32-bit value because pages send it that way; only 0 to 63 are
// meaningful, and callers that accept it from a page reject anything larger
// before acting.
struct GeometryAspects {
  enum Bit : uint32_t {
    SIZE = 1,          // inner (content-area) width and height
    POSITION = 2,      // outer (frame) position; on restore also the previous one
    MAXIMIZED = 4,
    VISIBLE = 8,       // on restore: whether the window is shown and focused
    DECORATIONS = 16,
    FULLSCREEN = 32,
  };
  static constexpr uint32_t ALL = 63;

  uint32_t bits = ALL;

  constexpr bool contains(Bit aspect) const { return (bits & aspect) != 0; }
  static constexpr bool is_valid(uint64_t bits) { return bits <= ALL; }
  static constexpr GeometryAspects all() { return {ALL}; }
};

}  // namespace zm
