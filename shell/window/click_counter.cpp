#include "shell/window/click_counter.h"

#include <cmath>

namespace zm {

bool ClickCounter::follows(const Click& earlier, const ButtonPress& press, uint32_t window_ms,
                           int distance) {
  if (!earlier.valid) return false;
  // Event times are a wrapping 32-bit millisecond clock; the difference is
  // taken in that arithmetic so a wrap between two clicks changes nothing.
  const uint32_t elapsed = press.time_ms - earlier.press.time_ms;
  return elapsed < window_ms && press.button == earlier.press.button &&
         press.window == earlier.press.window && press.device == earlier.press.device &&
         std::fabs(press.x - earlier.press.x) <= distance &&
         std::fabs(press.y - earlier.press.y) <= distance;
}

int ClickCounter::press(const ButtonPress& press, const ClickSettings& settings) {
  const uint32_t time = settings.double_click_time_ms;
  if (follows(earliest_, press, 2 * time, settings.double_click_distance)) {
    latest_ = {};
    earliest_ = {};
    return 3;
  }
  if (follows(latest_, press, time, settings.double_click_distance)) {
    earliest_ = latest_;
    latest_ = {press, true};
    return 2;
  }
  earliest_ = {};
  latest_ = {press, true};
  return 1;
}

}  // namespace zm
