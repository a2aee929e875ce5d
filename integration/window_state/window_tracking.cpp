#include "integration/window_state/window_tracking.h"

#include "integration/window_state/window_geometry.h"

namespace zm {
namespace {

// A failing query counts as "no": the notification is then recorded, which is
// the better guess for a window the shell still reports events for.
bool answered_yes(const Result<bool>& answer) { return answer.ok() && answer.value(); }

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
  if (context.guard.is_held()) return;
  // A minimized window reports positions that are not the place to return to.
  if (answered_yes(window.is_minimized())) return;
  // Nor does a maximized one: recording the maximized origin would overwrite
  // the normal position, and the window would come back from a restored
  // maximize at the screen's corner.
  if (answered_yes(window.is_maximized())) return;
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  GeometryRecord& record = found->second;
  record.prev_x = record.x;
  record.prev_y = record.y;
  record.x = position.x;
  record.y = position.y;
}

void handle_resized(WindowStateContext& context, Window& window, PhysicalSize size,
                    GeometryAspects aspects) {
  if (!aspects.contains(GeometryAspects::SIZE)) return;
  if (context.guard.is_held()) return;
  // The saved size is the normal one: maximized and minimized sizes are the
  // window manager's, not the user's.
  const bool maximized = answered_yes(window.is_maximized());
  const bool minimized = answered_yes(window.is_minimized());
  if (maximized || minimized) return;
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  found->second.width = size.width;
  found->second.height = size.height;
}

void handle_close_requested(WindowStateContext& context, Window& window, GeometryAspects aspects) {
  // The close always goes ahead; a failed capture only means the record keeps
  // what the moved and resized notifications put there.
  auto store = context.store.lock();
  auto found = store->find(window.label());
  if (found == store->end()) return;
  (void)capture_window(window, found->second, aspects);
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
