/*
 * Pins down the arithmetic that relates windows to monitors: finding the monitor under a point,
 * describing one as JSON, centring a window in an area, and converting between logical and
 * physical lengths. The functions work on plain values, so the tests need no display. Monitors are
 * identified by their index in kLayout, so reordering that list changes the expected answers.
 */
#include "shell/window/monitor_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zm {
namespace {

MonitorDescription monitor(const char* name, int32_t x, int32_t y, uint32_t w, uint32_t h,
                           double scale = 1) {
  // The work area starts 32 below the top and is 32 shorter, as with a panel there. h is unsigned,
  // so a height under 32 would wrap.
  return {name, {x, y}, {w, h}, {x, y + 32}, {w, h - 32}, scale};
}

// Two monitors side by side, a third one above the second at a negative y, and
// a gap between the first and a fourth one further right.
const std::vector<MonitorDescription> kLayout = {
    monitor("left", 0, 0, 1920, 1080),
    monitor("right", 1920, 0, 2560, 1440, 2),
    monitor("above", 1920, -1080, 1920, 1080),
    monitor("far", 5000, 0, 800, 600),
};

TEST(MonitorGeometry, MonitorAtPoint) {
  struct Case {
    const char* name;
    double x, y;
    std::optional<size_t> monitor;
  };
  // The left and top edges belong to a monitor, the right and bottom ones do not. x = 1920 is
  // therefore on the right monitor, which spans 1920 up to 4480. Its scale of 2 does not shrink
  // it: y = 1300 is still inside its height of 1440.
  const Case cases[] = {
      {"origin", 0, 0, 0},
      {"inside left", 100.5, 900, 0},
      {"last pixel of left", 1919.9, 1079.9, 0},
      {"seam belongs to the right one", 1920, 0, 1},
      {"bottom edge is outside", 100, 1080, std::nullopt},
      {"right monitor is taller", 2000, 1300, 1},
      {"negative y", 2000, -1, 2},
      {"top edge of above", 1920, -1080, 2},
      {"above its top", 1920, -1081, std::nullopt},
      {"in the gap", 4600, 10, std::nullopt},
      {"left of everything", -0.5, 10, std::nullopt},
      {"far", 5799, 599, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(monitor_at(kLayout, c.x, c.y), c.monitor);
  }
  EXPECT_EQ(monitor_at({}, 0, 0), std::nullopt);
}

TEST(MonitorGeometry, MonitorJsonShape) {
  const nlohmann::json expected = {
      {"name", "right"},
      {"size", {{"width", 2560}, {"height", 1440}}},
      {"position", {{"x", 1920}, {"y", 0}}},
      {"workArea",
       {{"position", {{"x", 1920}, {"y", 32}}}, {"size", {{"width", 2560}, {"height", 1408}}}}},
      {"scaleFactor", 2.0},
  };
  EXPECT_EQ(monitor_json(kLayout[1]), expected);
}

TEST(MonitorGeometry, CenteredIn) {
  struct Case {
    const char* name;
    PhysicalPosition area_at;
    PhysicalSize area, window;
    PhysicalPosition expect;
  };
  // The start is the area's origin plus half the free space: 1920 + (2560 - 1000) / 2 = 2700. The
  // difference must be signed, since a larger window gives (800 - 1000) / 2 = -100.
  const Case cases[] = {
      {"fits", {0, 0}, {1920, 1080}, {1320, 860}, {300, 110}},
      {"offset area", {1920, 32}, {2560, 1408}, {1000, 800}, {2700, 336}},
      {"odd remainder rounds toward the start", {0, 0}, {101, 101}, {50, 50}, {25, 25}},
      {"larger than the area overhangs evenly", {0, 0}, {800, 600}, {1000, 1000}, {-100, -200}},
      {"negative origin", {-1920, -1080}, {1920, 1080}, {1920, 1080}, {-1920, -1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(centered_in(c.area_at, c.area, c.window), c.expect);
  }
}

TEST(MonitorGeometry, ScaleConversions) {
  EXPECT_EQ(logical_to_physical(100, 2), 200);
  EXPECT_EQ(logical_to_physical(-7, 3), -21);
  EXPECT_EQ(logical_to_physical(5, 0), 5) << "a scale below 1 counts as 1";
  // 2^40 * 2 lies far beyond 32 bits; keeping just its low bits would give 0.
  EXPECT_EQ(logical_to_physical(int64_t(1) << 40, 2), INT32_MAX) << "clamped, not wrapped";
  EXPECT_EQ(logical_from_physical(201, 2), 101) << "rounds half away from zero";
  // -3 / 2 is -1.5, which goes to -2; adding a half and rounding down would give -1.
  EXPECT_EQ(logical_from_physical(-3, 2), -2);
  EXPECT_EQ(logical_from_physical(1e12, 1), INT32_MAX);
}

}  // namespace
}  // namespace zm
