#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zm {

// How fast one download goes and how long it will still take. The engine
// reports received bytes in bursts of uneven size and spacing, so the rate is
// smoothed over samples at least kMinInterval apart; until kWarmUp has passed
// since the first bytes there is no estimate rather than a wild one.
class TransferEstimate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMinInterval{500};
  static constexpr std::chrono::milliseconds kWarmUp{1000};
  // Weight of the newest interval's rate in the smoothed rate.
  static constexpr double kSmoothing = 0.3;

  // `bytes` is the total received so far; it never goes down.
  void sample(Clock::time_point now, uint64_t bytes);
  // Bytes per second, once there is an estimate.
  std::optional<double> rate() const;
  // Whole seconds until `total` bytes are in, rounded up; none without a
  // known total or a rate.
  std::optional<std::chrono::seconds> time_left(uint64_t total) const;

 private:
  std::optional<Clock::time_point> first_;
  Clock::time_point last_time_{};
  uint64_t last_bytes_ = 0;
  double rate_ = 0;
  bool has_rate_ = false;
};

// "12 seconds left", "3 minutes left", "2 hours left": the coarsest unit that
// is at least one, rounded up, as a person reads a time left.
std::string time_left_text(std::chrono::seconds left);

// The status line of a running download: "1.2 MB of 4.5 MB — 12 seconds
// left", without the parts that are not known ("1.2 MB of 4.5 MB", "1.2 MB").
std::string progress_text(uint64_t done, std::optional<uint64_t> total, std::optional<std::chrono::seconds> left);

}  // namespace zm
