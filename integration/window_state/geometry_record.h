#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zm {

// The saved state of one window, in physical pixels. The field order is the
// order of the store file and of its array form.
struct GeometryRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t prev_x = 0;  // x before the latest moved notification that counted
  int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const GeometryRecord&) const = default;

  // A record equal to the default one is what a window gets when it is first
  // tracked, so on restore it means "nothing saved yet".
  bool is_default() const { return *this == GeometryRecord{}; }
};

// Records by window label. Ordered only so that the written file is stable;
// readers must not rely on the order.
using GeometryRecords = std::map<std::string, GeometryRecord>;

}  // namespace zm
