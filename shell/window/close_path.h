#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/window/close_rule.h"
#include "shell/window/fullscreen_hold.h"

namespace zm {

// The one close path of a shell window (a window of the description or a
// pop-up), whichever way the close comes: the engine's fullscreen hold
// first, then what may keep the window (the vetoes added to it with
// add_close_veto, asked in order), then the close. Owns the window's
// delete-event handler; belongs to the window's owner and ends with it.
// Main thread only.
class ClosePath {
 public:
  struct Ends {
    // The page's own window.close() once nothing holds it; empty: the
    // whole window goes, as for any other way.
    std::function<void()> view_goes;
    // The window goes without a request (the destroy command, a pop-up's
    // page closing it): the owner destroys it.
    std::function<void()> window_goes;
    // A close request goes ahead: said before the dependents and the window go.
    std::function<void()> goes_ahead;
  };

  ClosePath(GtkWindow* window, FullscreenHold& hold, Ends ends);
  ~ClosePath();
  ClosePath(const ClosePath&) = delete;
  ClosePath& operator=(const ClosePath&) = delete;

  void close(CloseWay way);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  void hold(CloseWay way);

  GtkWindow* window_;
  FullscreenHold& hold_;
  Ends ends_;
  // One held close per way: a second request meanwhile changes nothing.
  bool held_[4] = {};
};

}  // namespace zm
