// The record's normal geometry under the configure and state events of real
// display systems, delivered in each order they come in. A Desktop plays the
// window shell: a configure makes the fake window report its new geometry as
// a moved and a resized notification; a state change first changes what the
// window's state queries answer (the shell reads the display system's state
// as soon as it is known) and then reports the geometry once more.

#include "integration/window_state/normal_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_window.h"
#include "integration/window_state/window_tracking.h"

namespace zm {
namespace {

using testing::FakeWindow;
using testing::PrintTo;

struct Geometry {
  PhysicalPosition position;
  PhysicalSize size;
};

enum class State { Normal, Maximized, Fullscreen, Minimized };

// One event from the display system. A state change may come with a
// geometry already changed: on X11 the window's position is read live from
// the server, so it can show the maximized origin before any configure did.
struct Event {
  enum Kind { Configure, StateChange } kind;
  Geometry geometry{};
  State state = State::Normal;
  bool moves = false;  // for a state change: whether `geometry` applies first
};

Event configure(Geometry geometry) { return {Event::Configure, geometry}; }
Event state(State to) { return {Event::StateChange, {}, to}; }
Event state(State to, Geometry already) { return {Event::StateChange, already, to, true}; }

// Physical pixels. Wayland reports the width of the window's shadow as its
// position, which never counts.
const Geometry kStart{{300, 110}, {1320, 860}};
const Geometry kUser{{173, 141}, {1111, 777}};
const Geometry kMaximized{{0, 0}, {1920, 1061}};
const Geometry kFullscreen{{0, 0}, {1920, 1080}};
const Geometry kWaylandUser{{26, 23}, {1111, 777}};
const Geometry kWaylandMaximized{{0, 0}, {1920, 1011}};
const Geometry kWaylandScreen{{0, 0}, {1920, 1080}};

GeometryRecord start_record() {
  return {.width = 1320, .height = 860, .x = 300, .y = 110, .prev_x = 300, .prev_y = 110};
}

class Desktop {
 public:
  Desktop(WindowStateContext& context, FakeWindow& window) : context_(context), window_(window) {}

  void deliver(const Event& event) {
    if (event.kind == Event::Configure || event.moves) {
      window_.position = event.geometry.position;
      window_.size = event.geometry.size;
    }
    if (event.kind == Event::StateChange) {
      window_.maximized = event.state == State::Maximized;
      window_.fullscreen = event.state == State::Fullscreen;
      window_.minimized = event.state == State::Minimized;
    }
    handle_window_event(context_, window_, WindowEvent{WindowEventKind::Moved, window_.position});
    handle_window_event(context_, window_, WindowEvent{WindowEventKind::Resized, {}, window_.size});
  }

  void deliver(const std::vector<Event>& events) {
    for (const Event& event : events) deliver(event);
  }

 private:
  WindowStateContext& context_;
  FakeWindow& window_;
};

// The record's geometry fields, which is all the rule may change.
struct NormalFields {
  uint32_t width, height;
  int32_t x, y, prev_x, prev_y;
  bool operator==(const NormalFields&) const = default;
};

void PrintTo(const NormalFields& fields, std::ostream* out) {
  *out << fields.width << "x" << fields.height << " at " << fields.x << "," << fields.y << " (prev "
       << fields.prev_x << "," << fields.prev_y << ")";
}

NormalFields fields_of(const GeometryRecord& record) {
  return {record.width, record.height, record.x, record.y, record.prev_x, record.prev_y};
}

std::vector<Event> join(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The user gives the window its size and place.
const std::vector<Event> kUserMoves{configure(kUser)};
const std::vector<Event> kWaylandUserResizes{configure(kWaylandUser)};

// Maximize on X11 (openbox): the window manager moves the frame, resizes the
// client and sets _NET_WM_STATE; GTK sees the state before or after the
// configures, and the first configure may carry the new origin with the old
// size.
const std::vector<Event> kX11MaximizeStateFirst{state(State::Maximized, {kMaximized.position, kUser.size}),
                                                configure(kMaximized), configure(kMaximized)};
const std::vector<Event> kX11MaximizeConfigureFirst{configure(kMaximized), configure(kMaximized),
                                                    state(State::Maximized)};
const std::vector<Event> kX11MaximizeOriginThenSize{configure({kMaximized.position, kUser.size}),
                                                    configure(kMaximized), state(State::Maximized)};
const std::vector<Event> kX11MaximizeStateBetween{configure(kMaximized), state(State::Maximized),
                                                  configure(kMaximized)};
// Unmaximize: the position is live at once, the size lags behind the state.
const std::vector<Event> kX11UnmaximizeStateFirst{state(State::Normal, {kUser.position, kMaximized.size}),
                                                  configure({kUser.position, kMaximized.size}),
                                                  configure(kUser), configure(kUser)};
const std::vector<Event> kX11UnmaximizeConfigureFirst{configure(kUser), state(State::Normal)};
const std::vector<Event> kX11FullscreenStateFirst{state(State::Fullscreen, {kFullscreen.position, kUser.size}),
                                                  configure(kFullscreen), configure(kFullscreen)};
const std::vector<Event> kX11FullscreenConfigureFirst{configure(kFullscreen), state(State::Fullscreen)};
const std::vector<Event> kX11LeaveFullscreenStateFirst{
    state(State::Normal, {kUser.position, kFullscreen.size}), configure({kUser.position, kFullscreen.size}),
    configure(kUser)};

// Wayland (weston): one configure carries state and size; GDK knows the state
// before the configure is handled. The same order with the state learnt only
// afterwards is what GTK's own maximized flag gives, and is kept here so the
// rule holds whichever the shell reads.
const std::vector<Event> kWaylandMaximize{state(State::Maximized, kWaylandMaximized),
                                          state(State::Maximized)};
const std::vector<Event> kWaylandMaximizeStateLate{configure(kWaylandMaximized), state(State::Maximized),
                                                   configure(kWaylandMaximized)};
const std::vector<Event> kWaylandUnmaximize{state(State::Normal, kWaylandUser), state(State::Normal),
                                            configure({{10, 10}, kWaylandUser.size}),
                                            configure(kWaylandUser)};
const std::vector<Event> kWaylandFullscreen{state(State::Fullscreen, {kWaylandUser.position, {1920, 1043}}),
                                            state(State::Fullscreen), configure(kWaylandScreen)};
// Leaving fullscreen, weston first gives the size with the title bar's height.
const std::vector<Event> kWaylandLeaveFullscreen{state(State::Normal, {{0, 0}, {1111, 814}}),
                                                 state(State::Normal), configure(kWaylandUser)};

// A start that restores a maximized record: the window maps at its normal
// geometry or straight at the maximized one, before or after the state.
const std::vector<Event> kX11MapMaximizedStateFirst{state(State::Maximized, kUser), configure(kMaximized)};
const std::vector<Event> kX11MapMaximizedConfigureFirst{configure(kUser), configure(kMaximized),
                                                        state(State::Maximized), configure(kMaximized)};

const std::vector<Event> kMinimizeAndBack{state(State::Minimized, {{-32000, -32000}, {160, 28}}),
                                          configure({{-32000, -32000}, {160, 28}}), state(State::Normal, kUser),
                                          configure(kUser)};

// x11 or wayland, what happens, and the geometry the record must hold
// afterwards: the user's, never the window manager's.
struct OrderCase {
  const char* name;
  bool positions;
  GeometryRecord before;
  std::vector<Event> events;
  NormalFields expected;
};

// After the user's move from kStart to kUser: prev is where it came from.
const NormalFields kUserFields{1111, 777, 173, 141, 300, 110};
// Once the window is back, it has reported kUser's position once more.
const NormalFields kUserFieldsBack{1111, 777, 173, 141, 173, 141};
// On Wayland only the size changes.
const NormalFields kWaylandFields{1111, 777, 300, 110, 300, 110};

GeometryRecord user_record() {
  return {.width = 1111, .height = 777, .x = 173, .y = 141, .prev_x = 300, .prev_y = 110};
}

const OrderCase kOrders[] = {
    {"X11UserMoveAndResize", true, start_record(), kUserMoves, kUserFields},
    {"X11MaximizeStateFirst", true, start_record(), join({kUserMoves, kX11MaximizeStateFirst}), kUserFields},
    {"X11MaximizeConfigureFirst", true, start_record(), join({kUserMoves, kX11MaximizeConfigureFirst}),
     kUserFields},
    {"X11MaximizeOriginBeforeSize", true, start_record(), join({kUserMoves, kX11MaximizeOriginThenSize}),
     kUserFields},
    {"X11MaximizeStateBetweenConfigures", true, start_record(), join({kUserMoves, kX11MaximizeStateBetween}),
     kUserFields},
    {"X11MaximizeUnmaximizeStateFirst", true, start_record(),
     join({kUserMoves, kX11MaximizeStateFirst, kX11UnmaximizeStateFirst}), kUserFieldsBack},
    {"X11MaximizeUnmaximizeConfigureFirst", true, start_record(),
     join({kUserMoves, kX11MaximizeConfigureFirst, kX11UnmaximizeConfigureFirst}), kUserFieldsBack},
    // Between the state and the configure that follows it, the size is the
    // maximized one: the record must not take it meanwhile.
    {"X11UnmaximizeBeforeItsConfigure", true, start_record(),
     join({kUserMoves, kX11MaximizeConfigureFirst, {state(State::Normal, {kUser.position, kMaximized.size})}}),
     kUserFieldsBack},
    {"X11FullscreenStateFirst", true, start_record(), join({kUserMoves, kX11FullscreenStateFirst}),
     kUserFields},
    {"X11FullscreenConfigureFirst", true, start_record(), join({kUserMoves, kX11FullscreenConfigureFirst}),
     kUserFields},
    {"X11FullscreenAndBack", true, start_record(),
     join({kUserMoves, kX11FullscreenConfigureFirst, kX11LeaveFullscreenStateFirst}), kUserFieldsBack},
    {"X11StartMaximizedStateFirst", true, user_record(), kX11MapMaximizedStateFirst, kUserFields},
    {"X11StartMaximizedConfigureFirst", true, user_record(), kX11MapMaximizedConfigureFirst,
     {1111, 777, 173, 141, 173, 141}},
    {"X11MinimizeAndBack", true, start_record(), join({kUserMoves, kMinimizeAndBack}),
     {1111, 777, 173, 141, 173, 141}},
    {"WaylandUserResize", false, start_record(), kWaylandUserResizes, kWaylandFields},
    {"WaylandMaximize", false, start_record(), join({kWaylandUserResizes, kWaylandMaximize}), kWaylandFields},
    {"WaylandMaximizeStateLearntLate", false, start_record(),
     join({kWaylandUserResizes, kWaylandMaximizeStateLate}), kWaylandFields},
    {"WaylandMaximizeAndBack", false, start_record(),
     join({kWaylandUserResizes, kWaylandMaximize, kWaylandUnmaximize}), kWaylandFields},
    {"WaylandFullscreen", false, start_record(), join({kWaylandUserResizes, kWaylandFullscreen}),
     kWaylandFields},
    {"WaylandFullscreenAndBack", false, start_record(),
     join({kWaylandUserResizes, kWaylandFullscreen, kWaylandLeaveFullscreen}), kWaylandFields},
};

class EventOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EventOrder, RecordKeepsTheUsersGeometry) {
  WindowStateContext context(StoreLocation{}, {{"main", GetParam().before}});
  FakeWindow window;
  window.positions = GetParam().positions;
  window.position = kStart.position;
  window.size = kStart.size;
  Desktop desktop(context, window);
  desktop.deliver(GetParam().events);
  EXPECT_EQ(fields_of(context.store.snapshot().at("main")), GetParam().expected);

  // Closing now captures the states, and the geometry only of a normal window,
  // which is where it is now.
  handle_close_requested(context, window);
  const GeometryRecord closed = context.store.snapshot().at("main");
  EXPECT_EQ(closed.width, GetParam().expected.width);
  EXPECT_EQ(closed.height, GetParam().expected.height);
  EXPECT_EQ(closed.x, GetParam().expected.x);
  EXPECT_EQ(closed.y, GetParam().expected.y);
  EXPECT_EQ(closed.maximized, window.maximized);
  EXPECT_EQ(closed.fullscreen, window.fullscreen);
}

INSTANTIATE_TEST_SUITE_P(Table, EventOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// Every place the state change can take among the configures of a maximize
// or a fullscreen, with the old size or the new one at the moment of the
// state change, followed by each way of leaving the state.
TEST(EventOrderEnumerated, EveryPlaceOfTheStateAmongTheConfigures) {
  for (State expanded : {State::Maximized, State::Fullscreen}) {
    const Geometry target = expanded == State::Maximized ? kMaximized : kFullscreen;
    const Geometry lag{kUser.position, target.size};
    const std::vector<Event> leaving[] = {
        {configure(kUser), state(State::Normal)},
        {state(State::Normal, kUser), configure(kUser)},
        {state(State::Normal, lag), configure(lag), configure(kUser)},
    };
    for (int configures = 1; configures <= 3; ++configures) {
      for (int at = 0; at <= configures; ++at) {
        std::vector<Event> entering;
        for (int i = 0; i <= configures; ++i) {
          if (i == at) entering.push_back(state(expanded, {target.position, i == 0 ? kUser.size : target.size}));
          if (i < configures) entering.push_back(configure(target));
        }
        for (size_t way = 0; way < std::size(leaving); ++way) {
          SCOPED_TRACE(::testing::Message() << (expanded == State::Maximized ? "maximize" : "fullscreen")
                                            << " with " << configures << " configures, state after " << at
                                            << ", leaving way " << way);
          WindowStateContext context(StoreLocation{}, {{"main", start_record()}});
          FakeWindow window;
          window.position = kStart.position;
          window.size = kStart.size;
          Desktop desktop(context, window);
          desktop.deliver(kUserMoves);
          desktop.deliver(entering);
          EXPECT_EQ(fields_of(context.store.snapshot().at("main")), kUserFields) << "while expanded";
          desktop.deliver(leaving[way]);
          const NormalFields after = fields_of(context.store.snapshot().at("main"));
          EXPECT_EQ(after.width, 1111u);
          EXPECT_EQ(after.height, 777u);
          EXPECT_EQ(after.x, 173);
          EXPECT_EQ(after.y, 141);
        }
      }
    }
  }
}

TEST(NormalGeometryRule, RestoreStartsTheWindowAfresh) {
  // A run of reports before a restore must not be judged against the
  // maximized geometry that follows the restore.
  WindowStateContext context(StoreLocation{}, {{"main", start_record()}});
  FakeWindow window;
  window.position = kStart.position;
  window.size = kStart.size;
  Desktop desktop(context, window);
  desktop.deliver(configure(kMaximized));  // normal, at what happens to be the maximized geometry
  GeometryRecord saved = user_record();
  saved.maximized = true;
  context.store.lock().records()["main"] = saved;
  track_new_window(context, window);
  desktop.deliver(state(State::Maximized, kMaximized));
  EXPECT_EQ(fields_of(context.store.snapshot().at("main")), kUserFields);
}

TEST(NormalGeometryRule, UserSizeEqualToTheMaximizedOneIsLostToTheRunBefore) {
  // The one case the rule cannot tell apart: documented, and bounded to the
  // last run of reports.
  GeometryRecord record = start_record();
  NormalGeometryRule rule;
  rule.resized(record, {1111, 777}, WindowMode::Normal);
  rule.resized(record, {1920, 1061}, WindowMode::Normal);
  rule.resized(record, {1920, 1061}, WindowMode::Expanded);
  EXPECT_EQ(record.width, 1111u);
}

TEST(NormalGeometryRule, ExpandedReportsDecideAgainEachTime) {
  // X11, state first: the old size is still reported with the new state,
  // then the maximized size arrives.
  GeometryRecord record = start_record();
  NormalGeometryRule rule;
  rule.resized(record, {1111, 777}, WindowMode::Normal);
  rule.resized(record, {1111, 777}, WindowMode::Expanded);
  EXPECT_EQ(record.width, 1320u) << "for now the run looks like the window manager's";
  rule.resized(record, {1920, 1061}, WindowMode::Expanded);
  EXPECT_EQ(record.width, 1111u);
}

TEST(NormalGeometryRule, MinimizedReportsChangeNothing) {
  GeometryRecord record = user_record();
  NormalGeometryRule rule;
  rule.moved(record, {-32000, -32000}, WindowMode::Minimized);
  rule.resized(record, {160, 28}, WindowMode::Minimized);
  EXPECT_EQ(record, user_record());
}

TEST(NormalGeometryRule, LagAfterLeavingEndsAtTheFirstOtherReport) {
  GeometryRecord record = user_record();
  NormalGeometryRule rule;
  rule.resized(record, {1920, 1061}, WindowMode::Expanded);
  rule.resized(record, {1920, 1061}, WindowMode::Normal);
  EXPECT_EQ(record.width, 1111u);
  rule.resized(record, {1111, 777}, WindowMode::Normal);
  // From now on the maximized size is a size the user may choose.
  rule.resized(record, {1920, 1061}, WindowMode::Normal);
  EXPECT_EQ(record.width, 1920u);
}

}  // namespace
}  // namespace zm
