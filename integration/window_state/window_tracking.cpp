#include "integration/window_state/window_tracking.h"

#include "integration/window_state/normal_geometry.h"
#include "integration/window_state/window_geometry.h"

namespace zm {
namespace {

// A failing query counts as "no": the notification is then recorded, which is
// the better guess for a window the shell still reports events for.
bool answered_yes(const Result<bool>& answer) { return answer.ok() && answer.value(); }

// The state the window is in now. The shell answers from the display
// system's state as soon as it has read it, which can be before or after the
// geometry that goes with it has been reported; NormalGeometryRule sorts that
// out.
WindowMode mode_of(Window& window) {
  if (answered_yes(window.is_minimized())) return WindowMode::Minimized;
  if (answered_yes(window.is_maximized()) || answered_yes(window.is_fullscreen())) return WindowMode::Expanded;
  return WindowMode::Normal;
}

}  // namespace

void track_new_window(WindowStateContext& context, Window& window) {
  // Background work: a window that could not be restored still opens.
  (void)restore_window(context, window, GeometryAspects::all());
  auto store = context.store.lock();
  store->try_emplace(window.label(), GeometryRecord{});
}

void handle_moved(WindowStateContext& context, Window& window, PhysicalPosition position,
                  GeometryAspects aspects) {
  if (!aspects.contains(GeometryAspects::POSITION)) return;
  // Where the compositor alone places windows, the position a client sees is
  // not the window's place on the desktop; the record keeps the one it has.
  if (!window.controls_position()) return;
  if (context.guard.is_held()) return;
  const WindowMode mode = mode_of(window);
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  context.normal_geometry[window.label()].moved(found->second, position, mode);
}

void handle_resized(WindowStateContext& context, Window& window, PhysicalSize size,
                    GeometryAspects aspects) {
  if (!aspects.contains(GeometryAspects::SIZE)) return;
  if (context.guard.is_held()) return;
  const WindowMode mode = mode_of(window);
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  context.normal_geometry[window.label()].resized(found->second, size, mode);
}

void handle_close_requested(WindowStateContext& context, Window& window, GeometryAspects aspects) {
  // The close always goes ahead; a failed capture only means the record keeps
  // what the moved and resized notifications put there.
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  (void)capture_window(window, found->second, aspects, context.rule_of(window.label()));
}

void handle_window_event(WindowStateContext& context, Window& window, const WindowEvent& event,
                         GeometryAspects aspects) {
  switch (event.kind) {
    case WindowEventKind::Moved: handle_moved(context, window, event.position, aspects); break;
    case WindowEventKind::Resized: handle_resized(context, window, event.size, aspects); break;
    case WindowEventKind::CloseRequested: handle_close_requested(context, window, aspects); break;
    default: break;
  }
}

}  // namespace zm
