/*
 * Checks when a saved window position is applied on the monitors present now. Each row gives a
 * saved record, a set of monitors and the position expected, if one is. The test restores the
 * record into a FakeWindow, reads the logged calls and the final position, and then asks
 * rectangle_on_any_monitor the same question, so that the rule and the restore have to agree.
 */
#include "integration/window_state/monitor_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "case_name.h"
#include "fake_window.h"
#include "integration/window_state/window_geometry.h"

namespace zm {
namespace {

using testing::PrintTo;

using testing::FakeWindow;

// Covers x 0 to 1919 and y 0 to 1079. The right monitor begins at x 1920, so a point there is on
// that one and not on this.
const MonitorInfo kPrimary{"primary", {0, 0}, {1920, 1080}, 1.0};
const MonitorInfo kRight{"right", {1920, 0}, {1280, 1024}, 1.0};
// Covers the lowest 1000 x values, where a right edge that overflows comes out: INT32_MAX - 100
// plus a width of 400 wraps to INT32_MIN + 299, which is on this monitor.
const MonitorInfo kFarLeft{"far-left", {INT32_MIN, 0}, {1000, 1080}, 1.0};

struct PlacementCase {
  const char* name;
  GeometryRecord saved;
  std::vector<MonitorInfo> monitors;
  // Where set, it equals the record's x and y, for maximized records too.
  std::optional<PhysicalPosition> moved_to;  // nullopt: the position is left alone
};

GeometryRecord rect(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  GeometryRecord record;
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  return record;
}

// The previous position is on the primary monitor in both rows that use this, so the row at
// 5000,5000 shows that it does not rescue a rectangle that is off screen.
GeometryRecord maximized_at(int32_t x, int32_t y, int32_t prev_x, int32_t prev_y) {
  GeometryRecord record = rect(x, y, 1000, 700);
  record.prev_x = prev_x;
  record.prev_y = prev_y;
  record.maximized = true;
  return record;
}

// One corner on a monitor is enough. Left and top edges count as inside, right and bottom edges do
// not: with width 800, x -800 puts the right corners at 0, which is on the monitor, and x -801
// puts them at -1, which is off. Likewise a left corner at 1919 is on and one at 1920 is off.
class MonitorCornerRule : public ::testing::TestWithParam<PlacementCase> {};

// Checked through restore_window, which is where the rule decides anything:
// the position is applied or not, and the size is applied either way.
TEST_P(MonitorCornerRule, DecidesWhetherThePositionIsApplied) {
  const PlacementCase& c = GetParam();
  // The key must be the label that FakeWindow takes by default, or the restore would find no
  // record for the window.
  WindowStateContext context(StoreLocation{}, {{"main", c.saved}});
  FakeWindow window;
  window.monitors = c.monitors;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());

  const auto calls = window.calls();
  // Matches by prefix because the log keeps the arguments, as in "set_position(100,80)".
  const auto moves = std::count_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.starts_with("set_position"); });
  if (c.moved_to) {
    EXPECT_EQ(moves, 1);
    // The fake starts at 300,110, which no row saves, so a match here means the position really
    // was applied.
    EXPECT_EQ(window.position, *c.moved_to);
  } else {
    EXPECT_EQ(moves, 0);
  }
  const std::string resize =
      "set_size(" + std::to_string(c.saved.width) + "," + std::to_string(c.saved.height) + ")";
  EXPECT_NE(std::find(calls.begin(), calls.end(), resize), calls.end());
  // Asks the rule directly, so a failure here alone points at the rule and not at the way the
  // restore uses it.
  EXPECT_EQ(rectangle_on_any_monitor(c.saved, c.monitors), c.moved_to.has_value());
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorCornerRule,
    ::testing::Values(
        PlacementCase{"Inside", rect(100, 80, 800, 600), {kPrimary}, PhysicalPosition{100, 80}},
        PlacementCase{"OnlyBottomRightOnMonitor", rect(-700, -500, 800, 600), {kPrimary},
                      PhysicalPosition{-700, -500}},
        PlacementCase{"OnlyTopRightOnMonitor", rect(-700, 500, 800, 600), {kPrimary},
                      PhysicalPosition{-700, 500}},
        PlacementCase{"OnlyBottomLeftOnMonitor", rect(1800, -500, 800, 600), {kPrimary},
                      PhysicalPosition{1800, -500}},
        PlacementCase{"CornerExactlyAtTopLeftEdges", rect(-800, -600, 800, 600), {kPrimary},
                      PhysicalPosition{-800, -600}},
        PlacementCase{"CornerExactlyAtLeftEdge", rect(-800, 100, 800, 600), {kPrimary},
                      PhysicalPosition{-800, 100}},
        PlacementCase{"OnePixelLeftOfLeftEdge", rect(-801, 100, 800, 600), {kPrimary}, std::nullopt},
        PlacementCase{"CornerExactlyAtRightEdge", rect(1920, 100, 800, 600), {kPrimary}, std::nullopt},
        PlacementCase{"CornerExactlyAtBottomEdge", rect(100, 1080, 800, 600), {kPrimary}, std::nullopt},
        PlacementCase{"CornerExactlyAtBottomRight", rect(1920, 1080, 800, 600), {kPrimary}, std::nullopt},
        PlacementCase{"OnePixelInsideBottomRight", rect(1919, 1079, 800, 600), {kPrimary},
                      PhysicalPosition{1919, 1079}},
        PlacementCase{"OnSecondMonitor", rect(2000, 100, 800, 600), {kPrimary, kRight},
                      PhysicalPosition{2000, 100}},
        PlacementCase{"OnRemovedMonitor", rect(2000, 100, 800, 600), {kPrimary}, std::nullopt},
        PlacementCase{"NoMonitors", rect(100, 80, 800, 600), {}, std::nullopt},
        PlacementCase{"CornerWrapsToTheFarLeft", rect(INT32_MAX - 100, 10, 400, 300), {kFarLeft},
                      PhysicalPosition{INT32_MAX - 100, 10}},
        // x and y are the normal position of a window saved maximized.
        PlacementCase{"MaximizedMovesToItsNormalPosition", maximized_at(-8, -8, 200, 150), {kPrimary},
                      PhysicalPosition{-8, -8}},
        PlacementCase{"MaximizedJudgedBySavedRectangle", maximized_at(5000, 5000, 200, 150), {kPrimary},
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
