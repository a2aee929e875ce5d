#include "shell/window/close_path.h"

#include <utility>

#include "shell/window/close_requests.h"

namespace zm {

ClosePath::ClosePath(GtkWindow* window, FullscreenHold& hold, Ends ends)
    : window_(window), hold_(hold), ends_(std::move(ends)) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
}

ClosePath::~ClosePath() { g_signal_handlers_disconnect_by_data(window_, this); }

void ClosePath::close(CloseWay way) {
  switch (next_close_step(way, hold_.in_transition())) {
    case CloseStep::Hold:
      hold(way);
      return;
    case CloseStep::Vetoes:
      // Through delete-event, as the window manager's request: the hold, the
      // vetoes, then the close.
      request_close(window_);
      return;
    case CloseStep::Go:
      if (way == CloseWay::ViewClose && ends_.view_goes) ends_.view_goes();
      else if (ends_.window_goes) ends_.window_goes();
      return;
    case CloseStep::Leave:
      return;
  }
}

void ClosePath::hold(CloseWay way) {
  bool& held = held_[static_cast<int>(way)];
  if (held) return;
  held = true;
  hold_.hold([this, way] {
    held_[static_cast<int>(way)] = false;
    close(way);
  });
}

gboolean ClosePath::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<ClosePath*>(data);
  // Not now: the engine still holds the window. The close is asked for
  // again once the transition is over.
  if (self->hold_.in_transition()) {
    self->hold(CloseWay::UserClose);
    return TRUE;
  }
  if (close_vetoed(self->window_)) return TRUE;
  // Nothing kept the window: the listeners hear of the close, then the
  // shell's windows that belong to this one go, then GTK destroys it.
  if (self->ends_.goes_ahead) self->ends_.goes_ahead();
  close_dependents(self->window_);
  return FALSE;
}

}  // namespace zm
