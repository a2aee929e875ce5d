/*
 * Shapes monitor geometry into JSON for pages, finds the monitor under a point, centres a window
 * in an area and converts between logical units and physical pixels. The functions keep no state,
 * and the integer results are worked out in a wider type, then clamped, so extreme input ends at
 * the range's limit instead of wrapping.
 */
#include "shell/window/monitor_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zm {

nlohmann::json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const MonitorDescription& monitor) {
  return {
      {"name", monitor.name},
      {"size", size_json(monitor.size)},
      {"position", position_json(monitor.position)},
      {"workArea",
       {{"position", position_json(monitor.work_position)}, {"size", size_json(monitor.work_size)}}},
      {"scaleFactor", monitor.scale_factor},
  };
}

// The result is an index into `monitors`. An empty list or a point in a gap between monitors gives
// nullopt; where areas overlap, the lower index wins.
std::optional<size_t> monitor_at(const std::vector<MonitorDescription>& monitors, double x, double y) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const MonitorDescription& m = monitors[i];
    const double left = m.position.x, top = m.position.y;
    if (x >= left && x < left + double(m.size.width) && y >= top && y < top + double(m.size.height))
      return i;
  }
  return std::nullopt;
}

PhysicalPosition centered_in(PhysicalPosition area_position, PhysicalSize area_size,
                             PhysicalSize size) {
  auto axis = [](int32_t start, uint32_t extent, uint32_t length) {
    // Signed 64-bit, because the unsigned difference would wrap for a window larger than the area:
    // extent 800 and length 1000 give -100.
    const int64_t offset = (int64_t(extent) - int64_t(length)) / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(start + offset, INT32_MIN, INT32_MAX));
  };
  return {axis(area_position.x, area_size.width, size.width),
          axis(area_position.y, area_size.height, size.height)};
}

int32_t logical_to_physical(int64_t logical, int scale) {
  return static_cast<int32_t>(std::clamp<int64_t>(logical * std::max(1, scale), INT32_MIN, INT32_MAX));
}

int logical_from_physical(double physical, int scale) {
  // Halves round away from zero, so the way back is not exact: 301 at scale 2 becomes 151, which
  // converts to 302.
  const double logical = std::round(physical / std::max(1, scale));
  // Clamped before the cast, since converting an out-of-range double to int is undefined.
  return static_cast<int>(std::clamp<double>(logical, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
}

}  // namespace zm
