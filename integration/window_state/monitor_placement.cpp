#include "integration/window_state/monitor_placement.h"

#include <array>
#include <cstdint>

namespace zm {
namespace {

// Wrapping addition done in unsigned arithmetic, where overflow is defined;
// the conversion back to int32_t is modular since C++20.
int32_t wrapping_add(int32_t base, uint32_t extent) {
  return static_cast<int32_t>(static_cast<uint32_t>(base) + extent);
}

}  // namespace

bool point_on_monitor(PhysicalPosition point, const MonitorInfo& monitor) {
  // The monitor's far edges are compared in 64 bits: a monitor rectangle is
  // reported by the desktop, not stored, so it does not wrap.
  const int64_t left = monitor.position.x;
  const int64_t top = monitor.position.y;
  const int64_t right = left + monitor.size.width;
  const int64_t bottom = top + monitor.size.height;
  return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
}

bool rectangle_on_any_monitor(const GeometryRecord& record, const std::vector<MonitorInfo>& monitors) {
  const int32_t right = wrapping_add(record.x, record.width);
  const int32_t bottom = wrapping_add(record.y, record.height);
  const std::array<PhysicalPosition, 4> corners{{
      {record.x, record.y},
      {right, record.y},
      {record.x, bottom},
      {right, bottom},
  }};
  for (const MonitorInfo& monitor : monitors)
    for (const PhysicalPosition& corner : corners)
      if (point_on_monitor(corner, monitor)) return true;
  return false;
}

}  // namespace zm
