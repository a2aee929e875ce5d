#include "integration/window_state/window_geometry.h"

#include "integration/window_state/monitor_placement.h"
#include "base/try.h"

namespace zm {
namespace {

using Bit = GeometryAspects::Bit;

Result<void> show_and_focus(Window& window) {
  if (auto shown = window.show(); !shown) return shown;
  return window.set_focus();
}

Result<void> apply_record(Window& window, const GeometryRecord& record, GeometryAspects aspects) {
  if (aspects.contains(Bit::DECORATIONS))
    if (auto done = window.set_decorations(record.decorated); !done) return done;

  // Where the compositor places windows, a saved position cannot be applied;
  // it stays in the record for the next run on a display system that can.
  if (aspects.contains(Bit::POSITION) && window.controls_position()) {
    auto monitors = ZM_TRY(window.available_monitors());
    // A rectangle that touches no monitor belongs to a screen that is gone;
    // the window manager's placement is better than an invisible window.
    if (rectangle_on_any_monitor(record, monitors)) {
      // x and y hold the normal position also for a window saved maximized
      // or fullscreen (the tracking never records the window manager's
      // origin), and that is where the window must be when it is
      // unmaximized. prev_x and prev_y only say where it was before its last
      // move.
      if (auto moved = window.set_position({record.x, record.y}); !moved) return moved;
    }
  }

  if (aspects.contains(Bit::SIZE))
    if (auto sized = window.set_size({record.width, record.height}); !sized) return sized;

  if (aspects.contains(Bit::MAXIMIZED) && record.maximized)
    if (auto done = window.maximize(); !done) return done;

  if (aspects.contains(Bit::FULLSCREEN))
    if (auto done = window.set_fullscreen(record.fullscreen); !done) return done;

  // A saved hidden state is not re-applied: hiding a window the user just
  // started would leave no way to reach it.
  if (aspects.contains(Bit::VISIBLE) && record.visible) return show_and_focus(window);
  return success();
}

Result<GeometryRecord> present_state(Window& window, GeometryAspects aspects) {
  GeometryRecord record;
  if (aspects.contains(Bit::SIZE)) {
    auto size = ZM_TRY(window.inner_size());
    record.width = size.width;
    record.height = size.height;
  }
  if (aspects.contains(Bit::POSITION) && window.controls_position()) {
    auto position = ZM_TRY(window.outer_position());
    record.x = position.x;
    record.y = position.y;
  }
  if (aspects.contains(Bit::MAXIMIZED)) {
    record.maximized = ZM_TRY(window.is_maximized());
  }
  if (aspects.contains(Bit::VISIBLE)) {
    record.visible = ZM_TRY(window.is_visible());
  }
  if (aspects.contains(Bit::DECORATIONS)) {
    record.decorated = ZM_TRY(window.is_decorated());
  }
  if (aspects.contains(Bit::FULLSCREEN)) {
    record.fullscreen = ZM_TRY(window.is_fullscreen());
  }
  return record;
}

}  // namespace

Result<void> restore_window(WindowStateContext& context, Window& window, GeometryAspects aspects) {
  // The guard is taken first and released last (members of this frame are
  // destroyed in reverse order), so moved and resized notifications caused by
  // the steps below are dropped rather than recorded.
  auto guard = context.guard.hold();
  auto store = context.store.lock();

  const std::string& label = window.label();
  if (auto found = store->find(label); found != store->end() && !found->second.is_default()) {
    const GeometryRecord saved = found->second;
    // What the window reported before this restore says nothing about the
    // geometry it is given now.
    context.normal_geometry.erase(label);
    return apply_record(window, saved, aspects);
  }

  auto record = ZM_TRY(present_state(window, aspects));
  store.records()[label] = record;
  context.normal_geometry.erase(label);
  if (aspects.contains(Bit::VISIBLE)) return show_and_focus(window);
  return success();
}

Result<void> capture_window(Window& window, GeometryRecord& record, GeometryAspects aspects,
                            const NormalGeometryRule* rule) {
  const bool wants_geometry = aspects.contains(Bit::SIZE) || aspects.contains(Bit::POSITION);

  bool maximized = false;
  if (wants_geometry || aspects.contains(Bit::MAXIMIZED)) {
    maximized = ZM_TRY(window.is_maximized());
  }
  bool minimized = false;
  if (wants_geometry) {
    minimized = ZM_TRY(window.is_minimized());
  }

  if (aspects.contains(Bit::MAXIMIZED)) record.maximized = maximized;
  bool fullscreen = false;
  if (wants_geometry || aspects.contains(Bit::FULLSCREEN)) {
    fullscreen = ZM_TRY(window.is_fullscreen());
  }
  if (aspects.contains(Bit::FULLSCREEN)) record.fullscreen = fullscreen;
  if (aspects.contains(Bit::DECORATIONS)) {
    record.decorated = ZM_TRY(window.is_decorated());
  }
  if (aspects.contains(Bit::VISIBLE)) {
    record.visible = ZM_TRY(window.is_visible());
  }

  // A fullscreen window's geometry is the screen's, as a maximized one's is
  // the work area's: neither is where the window returns to.
  const bool normal = !maximized && !minimized && !fullscreen;
  if (aspects.contains(Bit::SIZE) && normal) {
    auto size = ZM_TRY(window.inner_size());
    if (size.width > 0 && size.height > 0 && !(rule && rule->lags(size))) {
      record.width = size.width;
      record.height = size.height;
    }
  }
  if (aspects.contains(Bit::POSITION) && normal && window.controls_position()) {
    auto position = ZM_TRY(window.outer_position());
    if (!(rule && rule->lags(position))) {
      record.x = position.x;
      record.y = position.y;
    }
  }
  return success();
}

}  // namespace zm
