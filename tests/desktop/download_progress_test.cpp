/*
 * Checks how samples of time and byte count become a rate and a remaining time, and how such
 * figures are worded for the user. The first two tests feed samples to a TransferEstimate and read
 * back its results; the text tests call the formatting functions directly, with no estimate behind
 * them. Time points are built by hand from the clock's zero, so nothing here waits or depends on
 * the speed of the machine.
 */
#include "shell/downloads/download_progress.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using namespace std::chrono_literals;
using Clock = TransferEstimate::Clock;

struct Sample {
  std::chrono::milliseconds at;
  uint64_t bytes;
};

TEST(TransferEstimate, TimeLeftFromTheSamples) {
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    uint64_t total;
    std::optional<long long> seconds_left;
  };
  // With 2000 of 10'000 bytes in at 1000 a second, 8000 remain and give 8; with a total of 2500
  // the last half second rounds up to 1. In the burst case the sample at 1100ms comes 100ms after
  // the one before and is dropped whole, so 9000 bytes remain and give 9.
  const Case cases[] = {
      {"nothing yet", {}, 1000, std::nullopt},
      {"one sample", {{0ms, 100}}, 1000, std::nullopt},
      {"before the warm-up ends", {{0ms, 0}, {600ms, 600}}, 10'000, std::nullopt},
      {"steady 1000 bytes a second", {{0ms, 0}, {1000ms, 1000}, {2000ms, 2000}}, 10'000, 8},
      {"rounded up", {{0ms, 0}, {1000ms, 1000}, {2000ms, 2000}}, 2'500, 1},
      {"unknown total", {{0ms, 0}, {1000ms, 1000}, {2000ms, 2000}}, 0, std::nullopt},
      {"all in", {{0ms, 0}, {1000ms, 1000}, {2000ms, 2000}}, 2'000, 0},
      {"a burst closer than the interval is ignored", {{0ms, 0}, {1000ms, 1000}, {1100ms, 900'000}}, 10'000, 9},
      {"a stalled transfer has no estimate", {{0ms, 0}, {1000ms, 0}, {2000ms, 0}}, 10'000, std::nullopt},
      {"absurdly slow has no estimate", {{0ms, 0}, {1000ms, 1}, {2000ms, 2}}, 1'000'000'000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransferEstimate estimate;
    const Clock::time_point start{};
    for (const Sample& s : c.samples) estimate.sample(start + s.at, s.bytes);
    const auto left = estimate.time_left(c.total);
    // Ends the test on a mismatch, because the next line reads c.seconds_left without checking it
    // again.
    ASSERT_EQ(left.has_value(), c.seconds_left.has_value());
    if (left) EXPECT_EQ(left->count(), *c.seconds_left);
  }
}

TEST(TransferEstimate, FollowsAChangeOfSpeedSmoothly) {
  TransferEstimate estimate;
  const Clock::time_point start{};
  // Five samples a second apart, from 0 to 4000 bytes, settle the rate at exactly 1000.
  for (int i = 0; i <= 4; ++i) estimate.sample(start + i * 1s, uint64_t(i) * 1000);
  ASSERT_TRUE(estimate.rate());
  EXPECT_DOUBLE_EQ(*estimate.rate(), 1000);
  // Ten times faster from now: one interval moves the rate part of the way.
  estimate.sample(start + 5s, 4000 + 10'000);
  EXPECT_GT(*estimate.rate(), 1000);
  EXPECT_LT(*estimate.rate(), 10'000);
}

TEST(TimeLeftText, CoarsestUnitRoundedUp) {
  struct Case {
    long long seconds;
    const char* text;
  };
  // The unit is chosen before rounding: 3599 seconds still counts in minutes and rounds up to 60,
  // while 3600 is the first value in hours. Zero reads as 1 second.
  const Case cases[] = {
      {0, "1 second left"},    {1, "1 second left"},      {45, "45 seconds left"},
      {60, "1 minute left"},   {61, "2 minutes left"},    {3599, "60 minutes left"},
      {3600, "1 hour left"},   {7201, "3 hours left"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_left_text(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
}

TEST(ProgressText, SaysWhatIsKnown) {
  // GLib keeps a figure and its unit together with a no-break space.
  EXPECT_EQ(progress_text(1'200'000, 4'500'000, 12s), "1.2\u00a0MB of 4.5\u00a0MB — 12 seconds left");
  EXPECT_EQ(progress_text(1'200'000, 4'500'000, std::nullopt), "1.2\u00a0MB of 4.5\u00a0MB");
  EXPECT_EQ(progress_text(1'200'000, std::nullopt, std::nullopt), "1.2\u00a0MB");
  // A total of 0 counts as unknown and takes the time left with it, although one is passed.
  EXPECT_EQ(progress_text(1'200'000, 0, 5s), "1.2\u00a0MB");
}

}  // namespace
}  // namespace zm
