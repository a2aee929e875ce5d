/*
 * Checks how button presses are grouped into single, double and triple clicks. The table cases
 * send their presses one after another through one ClickCounter and compare the count returned for
 * each, so a result depends on the presses before it. The settings are passed along with each
 * press rather than held by the counter.
 */
#include "shell/window/click_counter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zm {
namespace {

// The first value is a time in milliseconds and excludes its end: 399 apart is a double click, 400
// is not. The second is a distance that includes its end and is measured on each axis alone, so a
// move of 5 both ways still counts.
constexpr ClickSettings kSettings{400, 5};

ButtonPress at(uint32_t time_ms, double x = 100, double y = 100, unsigned button = 8, uintptr_t window = 1,
               uintptr_t device = 1) {
  return {time_ms, x, y, button, window, device};
}

struct SeriesCase {
  const char* name;
  std::vector<ButtonPress> presses;
  std::vector<int> counts;  // the count of each press in turn
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SeriesCase.
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class ClickSeries : public testing::TestWithParam<SeriesCase> {};

TEST_P(ClickSeries, CountsEachPress) {
  const SeriesCase& c = GetParam();
  ClickCounter counter;
  std::vector<int> counts;
  for (const ButtonPress& press : c.presses) counts.push_back(counter.press(press, kSettings));
  EXPECT_EQ(counts, c.counts);
}

// A triple is measured from the first press: 1790 is 790 after 1000 and inside 800, while 1800 is
// not. In the triple distance case the third press is 8 from the first but 4 from the second, so
// it makes a new double with the second. Across the wrap the presses are 0x110, or 272,
// milliseconds apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClickSeries,
    testing::Values(
        SeriesCase{"single", {at(1000)}, {1}},
        SeriesCase{"double", {at(1000), at(1100)}, {1, 2}},
        SeriesCase{"triple", {at(1000), at(1100), at(1200)}, {1, 2, 3}},
        SeriesCase{"fourth_press_starts_over", {at(1000), at(1100), at(1200), at(1300)}, {1, 2, 3, 1}},
        SeriesCase{"fifth_press_is_a_double_again",
                   {at(1000), at(1100), at(1200), at(1300), at(1400)}, {1, 2, 3, 1, 2}},
        SeriesCase{"just_inside_double_click_time", {at(1000), at(1399)}, {1, 2}},
        SeriesCase{"at_double_click_time_is_too_late", {at(1000), at(1400)}, {1, 1}},
        // The third press is measured from the first: within twice the time.
        SeriesCase{"triple_within_twice_the_time", {at(1000), at(1390), at(1790)}, {1, 2, 3}},
        SeriesCase{"triple_too_late_starts_over", {at(1000), at(1390), at(1800)}, {1, 2, 1}},
        SeriesCase{"other_button_breaks_the_series", {at(1000), at(1100, 100, 100, 9)}, {1, 1}},
        SeriesCase{"primary_click_between_breaks_it",
                   {at(1000), at(1050, 100, 100, 1), at(1100)}, {1, 1, 1}},
        SeriesCase{"other_window", {at(1000), at(1100, 100, 100, 8, 2)}, {1, 1}},
        SeriesCase{"other_device", {at(1000), at(1100, 100, 100, 8, 1, 2)}, {1, 1}},
        SeriesCase{"within_distance", {at(1000, 100, 100), at(1100, 105, 95)}, {1, 2}},
        SeriesCase{"beyond_distance", {at(1000, 100, 100), at(1100, 106, 100)}, {1, 1}},
        SeriesCase{"triple_distance_from_the_first_press",
                   {at(1000, 100, 100), at(1100, 104, 100), at(1200, 108, 100)}, {1, 2, 2}},
        SeriesCase{"clock_wraps_between_presses", {at(0xFFFFFF00u), at(0x00000010u)}, {1, 2}}),
    [](const testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

TEST(ClickCounter, UsesTheDesktopsSettings) {
  ClickCounter slow;
  EXPECT_EQ(slow.press(at(1000), {2000, 5}), 1);
  EXPECT_EQ(slow.press(at(2900), {2000, 5}), 2);
  ClickCounter wide;
  EXPECT_EQ(wide.press(at(1000, 0, 0), {400, 40}), 1);
  // The straight distance is about 42 and over the limit of 40, but 30 on each axis is within it.
  EXPECT_EQ(wide.press(at(1100, 30, 30), {400, 40}), 2);
}

}  // namespace
}  // namespace zm
