/*
 * Checks when CrashRecovery reloads a page whose process ended and when it just shows a notice.
 * The caller passes in the time of each end, so no test has to wait.
 */
#include "shell/browsing/crash_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace zm {
namespace {

using std::chrono::seconds;

TEST(CrashRecovery, ReloadsOnceThenLeavesItToTheUser) {
  struct Case {
    const char* name;
    std::vector<int> ends_at;  // seconds since an arbitrary start
    std::vector<CrashAction> expected;
  };
  const auto reload = CrashAction::NoticeAndReload;
  const auto notice = CrashAction::NoticeOnly;
  // An end less than 30 seconds after a reload gets a notice; at exactly 30 it reloads. A notice
  // clears the way: with ends at 0, 5 and 10 the third reloads, and one at 12, two seconds later,
  // does not.
  const Case cases[] = {
      {"a single end reloads", {0}, {reload}},
      {"a second end soon after stays", {0, 5}, {reload, notice}},
      {"just inside the quiet period", {0, 29}, {reload, notice}},
      {"at the end of the quiet period it reloads again", {0, 30}, {reload, reload}},
      {"ends far apart each reload", {0, 100, 200}, {reload, reload, reload}},
      {"after the user reloads, one more end reloads", {0, 5, 10}, {reload, notice, reload}},
      {"and the next quick one stays again", {0, 5, 10, 12}, {reload, notice, reload, notice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrashRecovery recovery;
    const auto start = CrashRecovery::Clock::time_point{} + seconds(1000);
    std::vector<CrashAction> actions;
    for (int at : c.ends_at) actions.push_back(recovery.on_process_ended(start + seconds(at)));
    EXPECT_EQ(actions, c.expected);
  }
}

}  // namespace
}  // namespace zm
