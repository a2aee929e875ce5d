#pragma once

#include <optional>

#include "integration/window_state/geometry_record.h"
#include "shell/window/window.h"

namespace zm {

// What a window said about its state when it reported a position or size.
enum class WindowMode {
  Normal,     // the geometry is the one the user gave the window
  Expanded,   // maximized or fullscreen: the window manager chose the geometry
  Minimized,  // iconified: the geometry means nothing
};

// Decides which reported positions and sizes become the record's normal
// geometry (width, height, x, y and prev_x, prev_y): the size and place the
// window returns to when it is unmaximized or leaves fullscreen.
//
// The display system does not tie a state change to the geometry it causes.
// On X11 the window manager's ConfigureNotify and its _NET_WM_STATE change
// are separate events in no fixed order, so the maximized size and origin can
// be reported while the window still reads as normal, and the old size can
// still be reported once it reads as maximized; on the way back the
// maximized size lags behind the state that is already normal. On Wayland a
// state and its size come in one configure, but GTK's own maximized flag is
// updated later than the size.
//
// So a normal report is recorded at once, but the latest run of equal normal
// reports is remembered with the record as it was before the run. Once the
// window reads as expanded, its reports judge the run:
//   - a report equal to the run may be the window manager's geometry that
//     came before its state, or the old geometry still reported with the new
//     state; for now the record goes back to what it held before the run;
//   - a report equal to what the record held before the run is the way back
//     announced early (the window manager restores the geometry before it
//     clears the state) and says nothing;
//   - any other report is the expanded geometry, so the run was the user's:
//     the record keeps it, and that verdict stands until the window leaves.
// After the window leaves, reports equal to the last expanded geometry are
// ignored until a different one arrives: they are the lag of the way back.
// Minimized reports are ignored. A user who gave the window exactly its
// maximized geometry and then maximized it loses that last change, and a work
// area that changes while a window maximized in the unusual order keeps the
// wrong verdict; nothing in the events tells those apart.
//
// Positions and sizes are judged separately, as they are reported separately.
// One instance per tracked window; main thread only, like the notifications.
class NormalGeometryRule {
 public:
  void moved(GeometryRecord& record, PhysicalPosition position, WindowMode mode);
  void resized(GeometryRecord& record, PhysicalSize size, WindowMode mode);

  // Whether a normal window's present position or size is still the
  // expanded geometry it has just left, not yet followed by its normal one. A
  // capture keeps the record's value then.
  bool lags(PhysicalPosition position) const { return position_.lagging == position; }
  bool lags(PhysicalSize size) const { return size_.lagging == size; }

 private:
  struct PositionFields {
    int32_t x = 0, y = 0, prev_x = 0, prev_y = 0;
    static PositionFields of(const GeometryRecord& record);
    void put(GeometryRecord& record) const;
    PhysicalPosition value() const { return {x, y}; }
    static void apply(GeometryRecord& record, PhysicalPosition position);
  };
  struct SizeFields {
    uint32_t width = 0, height = 0;
    static SizeFields of(const GeometryRecord& record);
    void put(GeometryRecord& record) const;
    PhysicalSize value() const { return {width, height}; }
    static void apply(GeometryRecord& record, PhysicalSize size);
  };

  enum class Verdict { Open, Users };

  template <class Value, class Fields>
  struct Stream {
    WindowMode last = WindowMode::Normal;
    std::optional<Value> run;        // the value of the latest run of equal normal reports
    Fields before_run{};             // the record's fields before that run
    Fields after_run{};              // and after it
    Verdict verdict = Verdict::Open;  // on the run, while expanded
    std::optional<Value> expanded;   // the latest expanded geometry
    std::optional<Value> lagging;    // the expanded geometry, ignored after leaving until another arrives

    void report(GeometryRecord& record, const Value& value, WindowMode mode);
  };

  Stream<PhysicalPosition, PositionFields> position_;
  Stream<PhysicalSize, SizeFields> size_;
};

}  // namespace zm
