/*
 * Checks how window notifications update the stored geometry record, using a fake window that logs
 * its queries and can be told to fail them. Moves and resizes are recorded just for a window in
 * its normal state and are dropped while the restore guard is held. A close request captures from
 * the window itself, whatever the guard says. Most tests start from one known record, send
 * notifications and compare a snapshot of the store. The last two cover a window's first
 * registration, with and without a saved record.
 */
#include "integration/window_state/window_tracking.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "fake_window.h"

namespace zm {
namespace {

using testing::PrintTo;

using testing::FakeWindow;
using Calls = std::vector<std::string>;

// The numeric fields all differ, so a swapped or wrongly shifted value shows up in a comparison.
// The previous position 7,8 is unrelated to 50,60, which makes an unwanted shift visible.
GeometryRecord tracked() {
  return {.width = 900, .height = 600, .x = 50, .y = 60, .prev_x = 7, .prev_y = 8,
          .maximized = false, .visible = true, .decorated = true, .fullscreen = false};
}

class Handlers : public ::testing::Test {
 protected:
  // Takes a fresh snapshot on each call and returns a copy, so a result does not follow later
  // notifications. Throws if the record is gone.
  GeometryRecord record() { return context.store.snapshot().at("main"); }

  WindowStateContext context{StoreLocation{}, {{"main", tracked()}}};
  FakeWindow window;
};

// Holds the restore guard on another thread until released, as a restore
// running for a page command would.
class GuardHeldElsewhere {
 public:
  // Returns only after the other thread has the guard, so a test can send notifications at once
  // without a race.
  explicit GuardHeldElsewhere(RestoreGuard& guard)
      : thread_([this, &guard] {
          // Taken before held_ is set, so whoever sees held_ knows that the guard is held. It is
          // released when the lambda ends, after the wait.
          auto hold = guard.hold();
          std::unique_lock lock(mutex_);
          held_ = true;
          changed_.notify_all();
          // Waiting gives up the mutex, which lets the constructor see held_ and return.
          changed_.wait(lock, [this] { return release_; });
        }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  ~GuardHeldElsewhere() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    // Joining here means the guard is free again when the destructor ends, and that the thread is
    // finished with the mutex and condition variable before they are destroyed.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool release_ = false;
  // Declared last so that the mutex, condition variable and flags exist before the thread starts
  // using them.
  std::thread thread_;
};

// Each accepted move copies the current position into the previous pair first: 50,60 moves there,
// then 300,-40 when 310,-30 arrives. The three state queries are repeated for every move.
TEST_F(Handlers, MovedShiftsPositionIntoPrevious) {
  handle_moved(context, window, {300, -40});
  EXPECT_EQ(record().prev_x, 50);
  EXPECT_EQ(record().prev_y, 60);
  EXPECT_EQ(record().x, 300);
  EXPECT_EQ(record().y, -40);
  handle_moved(context, window, {310, -30});
  EXPECT_EQ(record().prev_x, 300);
  EXPECT_EQ(record().prev_y, -40);
  EXPECT_EQ(window.calls(), (Calls{"is_minimized", "is_maximized", "is_fullscreen", "is_minimized",
                                   "is_maximized", "is_fullscreen"}));
}

// The shift happens even if the position is unchanged, so the previous pair goes from 7,8 to
// 50,60. The resize then touches the size alone.
TEST_F(Handlers, PlainResizeLeavesPreviousEqualToPosition) {
  // The shell reports a resize as a moved notification with an unchanged
  // position, followed by the resized one.
  handle_moved(context, window, {50, 60});
  handle_resized(context, window, {1000, 650});
  EXPECT_EQ(record(), (GeometryRecord{.width = 1000, .height = 650, .x = 50, .y = 60, .prev_x = 50,
                                      .prev_y = 60}));
}

TEST_F(Handlers, MovedIgnoredWhileMinimized) {
  window.minimized = true;
  handle_moved(context, window, {-32000, -32000});
  EXPECT_EQ(record(), tracked());
}

TEST_F(Handlers, MovedIgnoredWhileMaximizedKeepsTheNormalPosition) {
  // The window manager reports the maximized origin, often twice; the record
  // keeps the place the window returns to when unmaximized.
  window.maximized = true;
  // Sent twice because one shift would still leave 50,60 in the previous pair, while a second
  // would overwrite it with 0,0 and lose the normal position.
  handle_moved(context, window, {0, 0});
  handle_moved(context, window, {0, 0});
  EXPECT_EQ(record(), tracked());
}

// A window that cannot control its position has its moves dropped, and the previous pair stays
// 7,8. Its resizes are still recorded.
TEST_F(Handlers, MovedIgnoredWithoutPositionControl) {
  // GTK on Wayland reports the width of the window's shadow as its position.
  window.positions = false;
  handle_moved(context, window, {26, 23});
  handle_resized(context, window, {1000, 650});
  EXPECT_EQ(record(), (GeometryRecord{.width = 1000, .height = 650, .x = 50, .y = 60, .prev_x = 7,
                                      .prev_y = 8}));
}

// A query that fails must not cost the notification: the window is taken as not minimized and the
// move is stored.
TEST_F(Handlers, MovedCountsFailingMinimizedQueryAsNo) {
  window.failing.insert("is_minimized");
  handle_moved(context, window, {1, 2});
  EXPECT_EQ(record().x, 1);
  EXPECT_EQ(record().y, 2);
}

// The handlers must drop the notification and not wait for the guard. It is released by this same
// thread at the end of the scope, so waiting would never end.
TEST_F(Handlers, MovedAndResizedIgnoredWhileRestoreRunsElsewhere) {
  GuardHeldElsewhere restore(context.guard);
  handle_moved(context, window, {1, 2});
  handle_resized(context, window, {3, 4});
  EXPECT_EQ(record(), tracked());
  EXPECT_TRUE(window.calls().empty()) << "dropped notifications must not query the window";
}

TEST_F(Handlers, MovedAndResizedIgnoredWhenDeliveredInsideRestore) {
  // A window manager may answer a restore's move at once; the notification
  // then arrives on the restoring thread itself.
  auto hold = context.guard.hold();
  handle_moved(context, window, {1, 2});
  handle_resized(context, window, {3, 4});
  EXPECT_EQ(record(), tracked());
}

// Notifications update existing records and never add one. Adding is left to the registration of a
// new window.
TEST_F(Handlers, MovedForUnknownLabelCreatesNothing) {
  FakeWindow other("other");
  handle_moved(context, other, {1, 2});
  handle_resized(context, other, {3, 4});
  EXPECT_FALSE(context.store.snapshot().contains("other"));
}

// A zero width is stored as reported. The only filters are the window's states, as the three
// queries show.
TEST_F(Handlers, ResizedTakesSizeEvenWhenZero) {
  handle_resized(context, window, {0, 480});
  EXPECT_EQ(record().width, 0u);
  EXPECT_EQ(record().height, 480u);
  EXPECT_EQ(window.calls(), (Calls{"is_minimized", "is_maximized", "is_fullscreen"}));
}

// One row sets the fake's states, optionally names a query that fails, and says whether the new
// size should be stored.
struct ResizeStateCase {
  const char* name;
  bool maximized;
  bool minimized;
  bool fullscreen;
  const char* failing;
  bool recorded;
};

class ResizedWindowState : public Handlers, public ::testing::WithParamInterface<ResizeStateCase> {};

// The reported 1920x1050 replaces the stored 900x600 only in rows marked as recorded.
TEST_P(ResizedWindowState, RecordsOnlyNormalSizes) {
  window.maximized = GetParam().maximized;
  window.minimized = GetParam().minimized;
  window.fullscreen = GetParam().fullscreen;
  if (*GetParam().failing) window.failing.insert(GetParam().failing);
  handle_resized(context, window, {1920, 1050});
  EXPECT_EQ(record().width, GetParam().recorded ? 1920u : 900u);
  EXPECT_EQ(record().height, GetParam().recorded ? 1050u : 600u);
}

// A failed query counts as "no", so a maximized window whose is_maximized fails has its size
// recorded. The last two rows show that one failure does not stop the other queries: the state
// that can still be read blocks the recording.
INSTANTIATE_TEST_SUITE_P(
    Table, ResizedWindowState,
    ::testing::Values(ResizeStateCase{"Normal", false, false, false, "", true},
                      ResizeStateCase{"Maximized", true, false, false, "", false},
                      ResizeStateCase{"Fullscreen", false, false, true, "", false},
                      ResizeStateCase{"Minimized", false, true, false, "", false},
                      ResizeStateCase{"MaximizedQueryFails", true, false, false, "is_maximized", true},
                      ResizeStateCase{"FullscreenQueryFails", false, false, true, "is_fullscreen", true},
                      ResizeStateCase{"MinimizedQueryFails", false, true, false, "is_minimized", true},
                      ResizeStateCase{"MaximizedEvenIfMinimizedQueryFails", true, true, false, "is_minimized",
                                      false},
                      ResizeStateCase{"FullscreenEvenIfMaximizedQueryFails", true, false, true,
                                      "is_maximized", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each handler first checks that its own aspect is selected, and returns before querying the
// window if it is not.
TEST_F(Handlers, AspectsWithoutPositionOrSizeIgnoreNotifications) {
  handle_moved(context, window, {1, 2}, {GeometryAspects::SIZE});
  handle_resized(context, window, {3, 4}, {GeometryAspects::POSITION});
  EXPECT_EQ(record(), tracked());
  EXPECT_TRUE(window.calls().empty());
}

// The close is handled in full although another thread holds the guard. The previous position
// stays 7,8, because a capture does not shift positions as a move does.
TEST_F(Handlers, CloseRequestCapturesEverythingAndIgnoresGuard) {
  window.size = {1111, 777};
  window.position = {-5, 9};
  window.decorated = false;
  GuardHeldElsewhere restore(context.guard);
  handle_close_requested(context, window);
  EXPECT_EQ(record(), (GeometryRecord{.width = 1111, .height = 777, .x = -5, .y = 9, .prev_x = 7,
                                      .prev_y = 8, .decorated = false}));
}

// The move to 80,90 is accepted and shifts 50,60 into the previous pair. After minimizing, the
// notifications and the close capture must all leave position and size as they were.
TEST_F(Handlers, CloseOfMinimizedWindowKeepsGeometryFromBefore) {
  handle_moved(context, window, {80, 90});
  window.minimized = true;
  window.position = {-32000, -32000};
  window.size = {160, 28};
  handle_moved(context, window, {-32000, -32000});
  handle_resized(context, window, {160, 28});
  handle_close_requested(context, window);
  EXPECT_EQ(record(), (GeometryRecord{.width = 900, .height = 600, .x = 80, .y = 90, .prev_x = 50,
                                      .prev_y = 60}));
}

// Only the maximized flag changes. The size and position stay those the window returns to when
// unmaximized.
TEST_F(Handlers, CloseOfMaximizedWindowKeepsUnmaximizedGeometry) {
  window.maximized = true;
  window.position = {0, 0};
  window.size = {1920, 1050};
  handle_resized(context, window, {1920, 1050});
  handle_close_requested(context, window);
  GeometryRecord expected = tracked();
  expected.maximized = true;
  EXPECT_EQ(record(), expected);
}

// The failure does not escape the handler, and the record stays whole with no partial update.
TEST_F(Handlers, CloseWithFailingCaptureKeepsWhatWasStored) {
  window.failing.insert("is_maximized");
  handle_close_requested(context, window);
  EXPECT_EQ(record(), tracked());
}

// The ignored kinds carry a position and a size too, so it is the kind, not an empty payload, that
// keeps them out.
TEST_F(Handlers, EventRoutingIgnoresOtherKinds) {
  for (auto kind : {WindowEventKind::Destroyed, WindowEventKind::Focused, WindowEventKind::Unfocused,
                    WindowEventKind::ScaleFactorChanged})
    handle_window_event(context, window, WindowEvent{kind, {1, 2}, {3, 4}, 2.0, true});
  EXPECT_TRUE(window.calls().empty());
  EXPECT_EQ(record(), tracked());

  // A move uses the event's position and a resize its size: the empty position in the second event
  // does not disturb the stored 5,6.
  handle_window_event(context, window, WindowEvent{WindowEventKind::Moved, {5, 6}});
  handle_window_event(context, window, WindowEvent{WindowEventKind::Resized, {}, {7, 8}});
  EXPECT_EQ(record(), (GeometryRecord{.width = 7, .height = 8, .x = 5, .y = 6, .prev_x = 50,
                                      .prev_y = 60}));
}

// Applying a saved record must not alter it, including its previous position, even though the
// window is moved and resized on the way.
TEST(TrackNewWindow, RestoresAndKeepsTheRecord) {
  GeometryRecord saved = tracked();
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  track_new_window(context, window);
  EXPECT_EQ(window.position, (PhysicalPosition{50, 60}));
  EXPECT_EQ(window.size, (PhysicalSize{900, 600}));
  EXPECT_EQ(context.store.snapshot().at("main"), saved);
}

// The query fails while the first record is being filled in, yet a default entry must remain.
// Without one, later moves would be ignored as for an unknown label.
TEST(TrackNewWindow, FailedRestoreStillLeavesDefaultRecord) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  window.failing.insert("inner_size");
  track_new_window(context, window);
  ASSERT_TRUE(context.store.snapshot().contains("main"));
  EXPECT_TRUE(context.store.snapshot().at("main").is_default());
  // The default record lets later notifications update it.
  handle_moved(context, window, {3, 4});
  EXPECT_EQ(context.store.snapshot().at("main").x, 3);
}

}  // namespace
}  // namespace zm
