#pragma once

#include <vector>

#include "integration/window_state/geometry_record.h"
#include "shell/window/window.h"

namespace zm {

// Whether a saved window rectangle may be put back where it was: true when any
// of its four corners lies on a monitor. A monitor includes its left and top
// edges but not its right and bottom ones, so a window that merely touches a
// removed monitor's neighbour from outside is left to the window manager.
// Corners are computed in 32-bit signed arithmetic and wrap around, the way
// the positions are stored.
bool rectangle_on_any_monitor(const GeometryRecord& record, const std::vector<MonitorInfo>& monitors);

bool point_on_monitor(PhysicalPosition point, const MonitorInfo& monitor);

}  // namespace zm
