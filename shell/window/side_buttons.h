#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window/click_counter.h"

namespace zm {

// What one window remembers about the pointer between button events: the
// side buttons held down, in the page's bit encoding (8 back, 16 forward),
// since GDK has no state mask for them; the click counter; and the count of
// the latest side-button press, which its release repeats. The window object
// owns it.
struct SideButtonState {
  guint held = 0;
  ClickCounter clicks;
  int count = 1;
};

// Adds the frame relay, a user script of every frame in a script world of its
// own, to a web view's content manager. The mouse's side buttons reach the
// element under the pointer through it, frames included.
void install_side_button_relay(WebKitUserContentManager* content);

// Handles a button event of `view` before the engine does. A press or release
// of a side button (X buttons 8 and 9) becomes a synthetic "mousedown" or
// "mouseup" in the page, and a release the page did not cancel goes back or
// forward in the history; those events are consumed (TRUE). For every other
// button the event is left to the engine (FALSE), with Super handed over as
// Meta.
gboolean handle_button_event(WebKitWebView* view, GdkEventButton* event, SideButtonState& state);

}  // namespace zm
