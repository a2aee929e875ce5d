#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/window/window.h"

namespace zm {

// A monitor as pages see it, everything in physical pixels of the desktop's
// coordinate space.
struct MonitorDescription {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_position;  // the part not taken by panels and docks
  PhysicalSize work_size;
  double scale_factor = 1.0;
};

nlohmann::json position_json(PhysicalPosition position);
nlohmann::json size_json(PhysicalSize size);
// {name, size:{width,height}, position:{x,y}, workArea:{position,size}, scaleFactor}
nlohmann::json monitor_json(const MonitorDescription& monitor);

// The first monitor whose area holds the point. An area holds its left and
// top edges but not its right and bottom ones, so a point on the seam of two
// monitors side by side belongs to exactly one of them.
std::optional<size_t> monitor_at(const std::vector<MonitorDescription>& monitors, double x, double y);

// Where a window of `size` goes to sit in the middle of the area. A window
// larger than the area overhangs it equally on both sides.
PhysicalPosition centered_in(PhysicalPosition area_position, PhysicalSize area_size,
                             PhysicalSize size);

// Logical toolkit units to physical pixels, for an integral scale factor.
int32_t logical_to_physical(int64_t logical, int scale);
int logical_from_physical(double physical, int scale);

}  // namespace zm
