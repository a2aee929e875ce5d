#include "shell/window/page_fullscreen.h"

namespace zm {

void PageFullscreen::page_entered(bool window_fullscreen, PhysicalSize size, PhysicalPosition position) {
  // A second request while the page already holds the screen changes nothing:
  // the window's own state was taken the first time.
  if (active_ && !leaving_) return;
  if (!active_) {
    window_was_fullscreen_ = window_fullscreen;
    seen_fullscreen_ = false;
    size_ = size;
    position_ = position;
  }
  active_ = true;
  leaving_ = false;
}

void PageFullscreen::page_left(bool window_fullscreen) {
  if (!active_) return;
  if (window_was_fullscreen_ || !window_fullscreen) {
    active_ = false;
    leaving_ = false;
    return;
  }
  leaving_ = true;
}

void PageFullscreen::window_fullscreen_changed(bool fullscreen) {
  if (!active_) return;
  if (fullscreen) {
    seen_fullscreen_ = true;
    return;
  }
  // Either the restore the engine asked for, or the window manager taking the
  // fullscreen away on its own after granting it: the page's time is over.
  if (leaving_ || seen_fullscreen_) {
    active_ = false;
    leaving_ = false;
  }
}

}  // namespace zm
