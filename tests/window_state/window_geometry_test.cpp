/*
 * Checks how window state moves between a record and a window, using a FakeWindow that logs the
 * operations called on it and can be told to fail at a named one. restore_window either applies a
 * saved record or, when there is none, records the window's present state and shows it;
 * capture_window updates an existing record from the window. Most checks compare the call log as a
 * whole, so the order of operations is part of what is fixed here. The aspect bits decide which
 * operations and which fields take part.
 */
#include "integration/window_state/window_geometry.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_window.h"

namespace zm {
namespace {

using testing::PrintTo;

using testing::FakeWindow;
using Calls = std::vector<std::string>;
using Bit = GeometryAspects::Bit;

// Visible, undecorated and fullscreen but not maximized, which gives exactly the calls in
// kFullApply. Tests that need a maximize call set that flag themselves.
GeometryRecord saved_record() {
  return {.width = 1000, .height = 700, .x = 120, .y = 90, .prev_x = 40, .prev_y = 30,
          .maximized = false, .visible = true, .decorated = false, .fullscreen = true};
}

// Works on a snapshot, so changing the result does not touch the store. A missing label gives a
// default record, which looks the same as a stored default one; has_record tells the two apart.
GeometryRecord record_of(WindowStateContext& context, const std::string& label = "main") {
  auto records = context.store.snapshot();
  auto found = records.find(label);
  return found == records.end() ? GeometryRecord{} : found->second;
}

bool has_record(WindowStateContext& context, const std::string& label = "main") {
  return context.store.snapshot().contains(label);
}

// The calls for saved_record() with all aspects. There is no maximize entry because a false
// maximized flag leads to no call, and the failure tests below use prefixes of this list.
const Calls kFullApply{"set_decorations(false)", "available_monitors", "set_position(120,90)",
                       "set_size(1000,700)", "set_fullscreen(true)", "show", "set_focus"};

TEST(RestoreWindow, AppliesSavedRecordInOrder) {
  // A default StoreLocation is enough, as restoring takes its record from the context's memory.
  WindowStateContext context(StoreLocation{}, {{"main", saved_record()}});
  FakeWindow window;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(window.calls(), kFullApply);
  EXPECT_EQ(record_of(context), saved_record()) << "applying must not rewrite the record";
}

TEST(RestoreWindow, SavedMaximizedGoesToItsNormalPlaceAndMaximizesAfterResize) {
  GeometryRecord saved = saved_record();
  saved.maximized = true;
  // Unlike maximized, a false fullscreen flag still leads to a call, set_fullscreen(false).
  saved.fullscreen = false;
  saved.decorated = true;
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  // x and y are the normal position; prev_x and prev_y only say where the
  // window was before its last move.
  EXPECT_EQ(window.calls(), (Calls{"set_decorations(true)", "available_monitors", "set_position(120,90)",
                                   "set_size(1000,700)", "maximize", "set_fullscreen(false)", "show",
                                   "set_focus"}));
}

TEST(RestoreWindow, WithoutPositionControlAppliesEverythingButThePosition) {
  GeometryRecord saved = saved_record();
  saved.maximized = true;
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  // Without position control the monitors are not queried either, since that query is made only
  // for placing the window.
  window.positions = false;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(window.calls(), (Calls{"set_decorations(false)", "set_size(1000,700)", "maximize",
                                   "set_fullscreen(true)", "show", "set_focus"}));
  EXPECT_EQ(record_of(context), saved);
}

TEST(RestoreWindow, FirstStartWithoutPositionControlRecordsNoPosition) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  window.positions = false;
  window.position = {26, 23};  // what GTK reports on Wayland: the shadow's width
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  // outer_position is missing from the queries, so x and y keep their defaults instead of becoming
  // 26 and 23.
  EXPECT_EQ(window.calls(), (Calls{"inner_size", "is_maximized", "is_visible", "is_decorated",
                                   "is_fullscreen", "show", "set_focus"}));
  EXPECT_EQ(record_of(context), (GeometryRecord{.width = 1320, .height = 860}));
}

TEST(RestoreWindow, SavedInvisibleNeitherShowsNorFocuses) {
  GeometryRecord saved = saved_record();
  saved.visible = false;
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  // Starts hidden so that the last check would notice if the window were shown. A saved invisible
  // record leads to no call at all for visibility, not even one that hides.
  window.visible = false;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(window.calls(), (Calls{"set_decorations(false)", "available_monitors", "set_position(120,90)",
                                   "set_size(1000,700)", "set_fullscreen(true)"}));
  EXPECT_FALSE(window.visible);
}

struct AspectCase {
  const char* name;
  // A set of GeometryAspects bits; 0 asks for nothing.
  uint32_t aspects;
  Calls expected;
};

class RestoreAspects : public ::testing::TestWithParam<AspectCase> {};

TEST_P(RestoreAspects, ApplyOnlyWhatIsAsked) {
  GeometryRecord saved = saved_record();
  // saved_record() is not maximized, so without this the MaximizedOnly row would see no call.
  saved.maximized = true;
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  ASSERT_TRUE(restore_window(context, window, {GetParam().aspects}).ok());
  EXPECT_EQ(window.calls(), GetParam().expected);
}

// Two bits stand for a pair of calls: POSITION looks up the monitors before it moves the window,
// and VISIBLE gives focus after showing it. The other bits lead to one call each.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreAspects,
    ::testing::Values(
        AspectCase{"Nothing", 0, {}},
        AspectCase{"SizeOnly", Bit::SIZE, {"set_size(1000,700)"}},
        AspectCase{"PositionOnly", Bit::POSITION, {"available_monitors", "set_position(120,90)"}},
        AspectCase{"MaximizedOnly", Bit::MAXIMIZED, {"maximize"}},
        AspectCase{"VisibleOnly", Bit::VISIBLE, {"show", "set_focus"}},
        AspectCase{"DecorationsOnly", Bit::DECORATIONS, {"set_decorations(false)"}},
        AspectCase{"FullscreenOnly", Bit::FULLSCREEN, {"set_fullscreen(true)"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;  // the operation that fails
  // The length of the kFullApply prefix expected in the log, so it has to match the position of
  // name in that list.
  size_t calls_made;  // including the failing one
};

class RestoreStopsAtFirstFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RestoreStopsAtFirstFailure, LeavesEarlierStepsDone) {
  WindowStateContext context(StoreLocation{}, {{"main", saved_record()}});
  FakeWindow window;
  window.failing.insert(GetParam().name);
  auto restored = restore_window(context, window, GeometryAspects::all());
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().message, std::string(GetParam().name) + " failed");
  // A failing operation is logged too. For set_size the count is 4, so the log holds
  // set_decorations, available_monitors, set_position and set_size, and nothing is undone.
  EXPECT_EQ(window.calls(), Calls(kFullApply.begin(), kFullApply.begin() + GetParam().calls_made));
  EXPECT_EQ(record_of(context), saved_record());
}

INSTANTIATE_TEST_SUITE_P(Table, RestoreStopsAtFirstFailure,
                         ::testing::Values(FailureCase{"set_decorations", 1},
                                           FailureCase{"available_monitors", 2},
                                           FailureCase{"set_position", 3}, FailureCase{"set_size", 4},
                                           FailureCase{"set_fullscreen", 5}, FailureCase{"show", 6},
                                           FailureCase{"set_focus", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// maximize does not appear in kFullApply, so the table above cannot cover its failure.
TEST(RestoreWindow, MaximizeFailureStopsBeforeFullscreen) {
  GeometryRecord saved = saved_record();
  saved.maximized = true;
  WindowStateContext context(StoreLocation{}, {{"main", saved}});
  FakeWindow window;
  window.failing.insert("maximize");
  EXPECT_FALSE(restore_window(context, window, GeometryAspects::all()).ok());
  // As maximize is the last call, neither set_fullscreen nor show was reached.
  EXPECT_EQ(window.calls().back(), "maximize");
}

// Without a saved record the window's present state becomes the record.
const Calls kFirstStart{"inner_size", "outer_position", "is_maximized", "is_visible",
                        "is_decorated", "is_fullscreen", "show", "set_focus"};

TEST(RestoreWindow, FirstStartRecordsPresentStateAndShows) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  window.size = {1320, 860};
  window.position = {300, 110};
  window.visible = false;  // recorded as read, yet the window is still shown
  window.decorated = false;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(window.calls(), kFirstStart);
  EXPECT_EQ(record_of(context), (GeometryRecord{.width = 1320, .height = 860, .x = 300, .y = 110,
                                                .prev_x = 0, .prev_y = 0, .maximized = false,
                                                .visible = false, .decorated = false,
                                                .fullscreen = false}));
  EXPECT_TRUE(window.visible);
}

TEST(RestoreWindow, DefaultRecordCountsAsMissing) {
  // A stored record equal to the default takes the first start path, so its empty geometry is not
  // applied to the window.
  WindowStateContext context(StoreLocation{}, {{"main", GeometryRecord{}}});
  FakeWindow window;
  // Differs from the default record, which proves that the stored record was overwritten with the
  // window's state.
  window.maximized = true;
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(window.calls(), kFirstStart);
  EXPECT_EQ(record_of(context).width, 1320u);
  EXPECT_TRUE(record_of(context).maximized);
}

TEST(RestoreWindow, FirstStartWithoutVisibleAspectDoesNotShow) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  ASSERT_TRUE(restore_window(context, window, {Bit::SIZE | Bit::FULLSCREEN}).ok());
  // is_visible, show and set_focus all hang on the VISIBLE bit. Here SIZE needs inner_size alone,
  // while capture_window also asks for the window's state before it takes a size.
  EXPECT_EQ(window.calls(), (Calls{"inner_size", "is_fullscreen"}));
  EXPECT_EQ(record_of(context), (GeometryRecord{.width = 1320, .height = 860}));
}

class FirstStartQueryFails : public ::testing::TestWithParam<const char*> {};

// Recording on a first start is all or nothing: when is_fullscreen fails, the five values already
// read are dropped as well.
TEST_P(FirstStartQueryFails, StoresNothingAndDoesNotShow) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  window.failing.insert(GetParam());
  EXPECT_FALSE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_FALSE(has_record(context));
  // The failing query is the last call, so show was not reached.
  EXPECT_EQ(window.calls().back(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FirstStartQueryFails,
                         ::testing::Values("inner_size", "outer_position", "is_maximized", "is_visible",
                                           "is_decorated", "is_fullscreen"));

TEST(RestoreWindow, FirstStartShowFailureKeepsRecord) {
  WindowStateContext context(StoreLocation{});
  FakeWindow window;
  window.failing.insert("show");
  EXPECT_FALSE(restore_window(context, window, GeometryAspects::all()).ok());
  // The record is stored before the window is shown, so a failing show does not take it back.
  EXPECT_TRUE(has_record(context));
}

TEST(RestoreWindow, HoldsTheGuardAcrossWindowOperations) {
  WindowStateContext context(StoreLocation{}, {{"main", saved_record()}});
  FakeWindow window;
  std::vector<bool> seen_from_other_thread;
  // The hook runs inside restore_window, and get() waits for the other thread's answer, so each
  // entry tells how the guard looked from outside at that operation. The seven calls of kFullApply
  // must give seven times true.
  window.after_call = [&](std::string_view) {
    seen_from_other_thread.push_back(std::async(std::launch::async, [&] {
                                       return context.guard.is_held();
                                     }).get());
  };
  ASSERT_TRUE(restore_window(context, window, GeometryAspects::all()).ok());
  EXPECT_EQ(seen_from_other_thread, std::vector<bool>(kFullApply.size(), true));
  // The hook refers to seen_from_other_thread, which is destroyed before window, so it is removed
  // once it has done its work.
  window.after_call = nullptr;
  EXPECT_FALSE(context.guard.is_held());
}

// Capture.

GeometryRecord before_capture() {
  // Values that the tests below do not give their windows, so each field shows whether it was kept
  // or captured. prev_x and prev_y are 7 and 8 to reveal a capture that touches them.
  return {.width = 900, .height = 600, .x = 50, .y = 60, .prev_x = 7, .prev_y = 8,
          .maximized = false, .visible = true, .decorated = true, .fullscreen = false};
}

TEST(CaptureWindow, NormalWindowTakesEverythingButPrevious) {
  FakeWindow window;
  window.size = {1400, 900};
  // A negative x is an ordinary position, such as a window partly off the left edge, and is stored
  // as it is.
  window.position = {-20, 35};
  window.visible = false;
  window.decorated = false;
  GeometryRecord record = before_capture();
  // Starts opposite to the window, so the check at the end proves that capturing also clears a
  // flag.
  record.fullscreen = true;
  ASSERT_TRUE(capture_window(window, record, GeometryAspects::all()).ok());
  // The three state queries come first because they decide whether size and position may be taken.
  // Minimized is only asked for that purpose and has no field in the record.
  EXPECT_EQ(window.calls(), (Calls{"is_maximized", "is_minimized", "is_fullscreen", "is_decorated",
                                   "is_visible", "inner_size", "outer_position"}));
  EXPECT_EQ(record, (GeometryRecord{.width = 1400, .height = 900, .x = -20, .y = 35, .prev_x = 7,
                                    .prev_y = 8, .maximized = false, .visible = false,
                                    .decorated = false, .fullscreen = false}));
}

TEST(CaptureWindow, WithoutPositionControlKeepsTheSavedPosition) {
  FakeWindow window;
  window.positions = false;
  window.size = {1400, 900};
  window.position = {26, 23};
  GeometryRecord record = before_capture();
  ASSERT_TRUE(capture_window(window, record, GeometryAspects::all()).ok());
  const auto calls = window.calls();
  // The position is not even queried, so the reported 26 and 23 cannot reach the record.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "outer_position"), 0);
  GeometryRecord expected = before_capture();
  expected.width = 1400;
  expected.height = 900;
  EXPECT_EQ(record, expected);
}

struct CaptureStateCase {
  const char* name;
  bool maximized;
  bool minimized;
  bool fullscreen;
};

class CaptureKeepsNormalGeometry : public ::testing::TestWithParam<CaptureStateCase> {};

// The record's size and position describe the normal window. Taking 1920 by 1050 at 0,0 from one
// of these states would lose the place to which the window should return.
TEST_P(CaptureKeepsNormalGeometry, WhileMaximizedFullscreenOrMinimized) {
  FakeWindow window;
  window.maximized = GetParam().maximized;
  window.minimized = GetParam().minimized;
  window.fullscreen = GetParam().fullscreen;
  window.size = {1920, 1050};
  window.position = {0, 0};
  GeometryRecord record = before_capture();
  ASSERT_TRUE(capture_window(window, record, GeometryAspects::all()).ok());
  EXPECT_EQ(record.width, 900u);
  EXPECT_EQ(record.height, 600u);
  EXPECT_EQ(record.x, 50);
  EXPECT_EQ(record.y, 60);
  // The flags are still captured while the geometry is held back.
  EXPECT_EQ(record.maximized, GetParam().maximized);
  EXPECT_EQ(record.fullscreen, GetParam().fullscreen);
  const auto calls = window.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "inner_size"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "outer_position"), 0);
}

// The combined rows check that being minimized does not hide the other state: a maximized window
// that is also minimized is still recorded as maximized.
INSTANTIATE_TEST_SUITE_P(Table, CaptureKeepsNormalGeometry,
                         ::testing::Values(CaptureStateCase{"Maximized", true, false, false},
                                           CaptureStateCase{"Minimized", false, true, false},
                                           CaptureStateCase{"Fullscreen", false, false, true},
                                           CaptureStateCase{"MaximizedAndMinimized", true, true, false},
                                           CaptureStateCase{"FullscreenAndMinimized", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZeroSizeCase {
  const char* name;
  PhysicalSize size;
};

class CaptureZeroSize : public ::testing::TestWithParam<ZeroSizeCase> {};

// One zero dimension rejects the size as a pair: {0, 500} leaves 900 by 600, not 900 by 500. The
// position is judged separately and becomes 11,12.
TEST_P(CaptureZeroSize, KeepsOldSizeButTakesPosition) {
  FakeWindow window;
  window.size = GetParam().size;
  window.position = {11, 12};
  GeometryRecord record = before_capture();
  ASSERT_TRUE(capture_window(window, record, GeometryAspects::all()).ok());
  EXPECT_EQ(record.width, 900u);
  EXPECT_EQ(record.height, 600u);
  EXPECT_EQ(record.x, 11);
  EXPECT_EQ(record.y, 12);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureZeroSize,
                         ::testing::Values(ZeroSizeCase{"ZeroWidth", {0, 500}},
                                           ZeroSizeCase{"ZeroHeight", {500, 0}},
                                           ZeroSizeCase{"BothZero", {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureWindow, FirstFailingQueryEndsCaptureKeepingEarlierFields) {
  FakeWindow window;
  window.maximized = false;
  window.fullscreen = true;
  window.decorated = false;
  window.failing.insert("is_decorated");
  GeometryRecord record = before_capture();
  // Set against the window's false, so a stored value can be told from an untouched one.
  record.maximized = true;
  auto captured = capture_window(window, record, GeometryAspects::all());
  ASSERT_FALSE(captured.ok());
  EXPECT_EQ(captured.error().message, "is_decorated failed");
  EXPECT_FALSE(record.maximized);     // stored before the failure
  EXPECT_TRUE(record.fullscreen);     // stored before the failure
  EXPECT_TRUE(record.decorated);      // the failing query
  EXPECT_EQ(record.width, 900u);      // never reached
  EXPECT_EQ(window.calls().back(), "is_decorated");
}

TEST(CaptureWindow, FailingStateQueryChangesNothing) {
  FakeWindow window;
  window.maximized = true;
  // is_maximized has already answered true by then, but the unchanged record shows that the flag
  // is not stored until the minimized query has succeeded as well.
  window.failing.insert("is_minimized");
  GeometryRecord record = before_capture();
  EXPECT_FALSE(capture_window(window, record, GeometryAspects::all()).ok());
  EXPECT_EQ(record, before_capture());
}

struct CaptureQueryCase {
  const char* name;
  uint32_t aspects;
  Calls expected;
};

class CaptureQueriesOnlyWhatIsNeeded : public ::testing::TestWithParam<CaptureQueryCase> {};

TEST_P(CaptureQueriesOnlyWhatIsNeeded, ForAspects) {
  FakeWindow window;
  GeometryRecord record = before_capture();
  ASSERT_TRUE(capture_window(window, record, {GetParam().aspects}).ok());
  EXPECT_EQ(window.calls(), GetParam().expected);
}

// SIZE or POSITION alone still needs all three state queries, as the geometry counts only for a
// normal window. The flag bits query just their own state, and with both DECORATIONS and
// FULLSCREEN the fullscreen query comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureQueriesOnlyWhatIsNeeded,
    ::testing::Values(CaptureQueryCase{"Nothing", 0, {}},
                      CaptureQueryCase{"Visible", Bit::VISIBLE, {"is_visible"}},
                      CaptureQueryCase{"Maximized", Bit::MAXIMIZED, {"is_maximized"}},
                      CaptureQueryCase{"Size", Bit::SIZE,
                                       {"is_maximized", "is_minimized", "is_fullscreen", "inner_size"}},
                      CaptureQueryCase{"Position", Bit::POSITION,
                                       {"is_maximized", "is_minimized", "is_fullscreen", "outer_position"}},
                      CaptureQueryCase{"DecorationsAndFullscreen", Bit::DECORATIONS | Bit::FULLSCREEN,
                                       {"is_fullscreen", "is_decorated"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureWindow, MaximizedAspectAloneLeavesGeometry) {
  FakeWindow window;
  window.maximized = true;
  // A size that would be taken if the SIZE bit were wrongly assumed; only the maximized flag may
  // change.
  window.size = {1, 1};
  GeometryRecord record = before_capture();
  ASSERT_TRUE(capture_window(window, record, {Bit::MAXIMIZED}).ok());
  GeometryRecord expected = before_capture();
  expected.maximized = true;
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace zm
