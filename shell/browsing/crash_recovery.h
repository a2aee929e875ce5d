#pragma once

#include <chrono>
#include <optional>

namespace zm {

// What to do when a web view's content process has ended abnormally: reload
// once by itself, but never loop on a page that takes the process down each
// time it loads.
enum class CrashAction {
  NoticeAndReload,  // say so and reload the last address
  NoticeOnly,       // say so and leave reloading to the user
};

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kQuietPeriod{30};

  // A second end within the quiet period of the one that was answered with a
  // reload is left to the user. Ends after that start afresh.
  CrashAction on_process_ended(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_reload_;
};

}  // namespace zm
