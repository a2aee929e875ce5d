#pragma once

#include "shell/window/window.h"

namespace zm {

// A page's fullscreen (a video's fullscreen button, element.requestFullscreen)
// may fill the screen, but it is the page's state, not the window's: while it
// lasts, the window reports to the extensions the state and geometry it had
// before, so the geometry store never records it. This class holds that rule
// apart from GTK; the window feeds it the engine's and the window manager's
// notifications.
class PageFullscreen {
 public:
  // The engine is about to make the window fullscreen for the page.
  // `window_fullscreen` says whether the window already was (the user's own
  // fullscreen); `size` and `position` are what the window has now.
  void page_entered(bool window_fullscreen, PhysicalSize size, PhysicalPosition position);
  // The engine is about to restore the window. `window_fullscreen` is the
  // window's state at that moment: when the window never went fullscreen, the
  // page's fullscreen ends here; otherwise when the window manager confirms.
  void page_left(bool window_fullscreen);
  // The window manager's fullscreen state changed.
  void window_fullscreen_changed(bool fullscreen);

  // Whether the page, not the user, has the window fullscreen right now:
  // moved and resized notifications are then the page's and are not passed on.
  bool masks_geometry() const { return active_ && !window_was_fullscreen_; }
  // Whether the engine is between asking the window manager to change the
  // window's fullscreen state for the page and hearing that it did. The
  // engine's view holds on to the window through that time: destroying the
  // window or its view then crashes the engine, so closing waits.
  bool in_transition() const { return active_ && (leaving_ || (!seen_fullscreen_ && !window_was_fullscreen_)); }
  // Whether a page's fullscreen is on (or being left).
  bool active() const { return active_; }
  // What the window reports as its fullscreen state, given the real one.
  bool reported_fullscreen(bool actual) const { return masks_geometry() ? window_was_fullscreen_ : actual; }
  PhysicalSize reported_size(PhysicalSize actual) const { return masks_geometry() ? size_ : actual; }
  PhysicalPosition reported_position(PhysicalPosition actual) const {
    return masks_geometry() ? position_ : actual;
  }

 private:
  bool active_ = false;
  bool leaving_ = false;
  bool seen_fullscreen_ = false;  // the window manager confirmed the page's fullscreen
  bool window_was_fullscreen_ = false;
  PhysicalSize size_{};
  PhysicalPosition position_{};
};

}  // namespace zm
