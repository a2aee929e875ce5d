/*
 * Checks that numbers and colours are written as CSS expects, whatever the process locale is. The
 * first test switches to a locale with a decimal comma, proves that the switch took effect, and
 * only then compares colours. The second covers rounding and trimming of plain numbers.
 */
#include "shell/window/css_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace zm {
namespace {

// Switches the whole process to a locale for one test and back afterwards.
class LocaleScope {
 public:
  // The name is copied into a string before the switch, since a later setlocale call may overwrite
  // the buffer it came from.
  explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Runs on an early return from a failed ASSERT too, so later tests get the old locale back.
  ~LocaleScope() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

TEST(CssValue, ColoursAndNumbersKeepTheDecimalPointInAGermanLocale) {
  LocaleScope german("de_DE.UTF-8");
  ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not generated: scripts/install-deps makes it";
  // The fault this guards against: printf writes the locale's comma.
  char printed[32];
  // A control: if printf still wrote a point here, the rows below would pass without proving
  // anything.
  std::snprintf(printed, sizeof printed, "%.4f", 0.5);
  ASSERT_STREQ(printed, "0,5000") << "the locale does not write a decimal comma, so it shows nothing";

  // Alpha is the byte divided by 255, rounded to four decimals and trimmed: 128 / 255 = 0.50196
  // becomes 0.5020, then 0.502.
  const struct {
    const char* name;
    Rgba color;
    const char* expected;
  } cases[] = {
      {"opaque", {14, 15, 22, 255}, "rgba(14,15,22,1)"},
      {"transparent", {0, 0, 0, 0}, "rgba(0,0,0,0)"},
      {"half", {255, 255, 255, 128}, "rgba(255,255,255,0.502)"},
      {"one step above none", {1, 2, 3, 1}, "rgba(1,2,3,0.0039)"},
  };
  for (const auto& c : cases) EXPECT_EQ(css_rgba(c.color), c.expected) << c.name;
}

// At four decimals -0.00001 rounds to minus zero, whose sign must go. Trimming touches only zeros
// after the point, so 100 stays whole.
TEST(CssValue, NumbersHaveNoTrailingZerosAndNoNegativeZero) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1.0, "1"}, {0.25, "0.25"}, {1.5, "1.5"}, {-0.00001, "0"}, {12.34567, "12.3457"}, {-2.5, "-2.5"}, {100, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(css_number(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace zm
