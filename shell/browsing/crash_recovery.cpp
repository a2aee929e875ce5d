#include "shell/browsing/crash_recovery.h"

namespace zm {

CrashAction CrashRecovery::on_process_ended(Clock::time_point now) {
  if (last_reload_ && now - *last_reload_ < kQuietPeriod) {
    // Forgotten, so that the user's own reload starts a new round: a single
    // later crash is again answered with a reload.
    last_reload_.reset();
    return CrashAction::NoticeOnly;
  }
  last_reload_ = now;
  return CrashAction::NoticeAndReload;
}

}  // namespace zm
