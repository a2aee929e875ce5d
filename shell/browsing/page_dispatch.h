#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace zm {

// Input the engine consumes whatever the page does with it, passed to the
// page as a synthetic DOM event instead, so the page may still cancel it:
// `then` runs on the view only when the page did not.
//
// The engine (WebKitGTK 2.50) treats arrow keys and wheel turns the page
// leaves alone as scrolling and reports them handled even where nothing
// scrolls, so Alt+Left/Right and Ctrl+wheel never come back to the window
// as unhandled. These go once the engine reports such input as unhandled.
using PageDefault = std::function<void(WebKitWebView*)>;

// A "keydown" (then "keyup") for ArrowLeft or ArrowRight with Alt held, at
// the focused element.
void dispatch_alt_arrow(WebKitWebView* view, bool left, PageDefault then);

// A "wheel" event with Control held at the element under (x, y), in the
// view's coordinates; `up` is a turn away from the user.
void dispatch_ctrl_wheel(WebKitWebView* view, double x, double y, bool up, bool shift, PageDefault then);

}  // namespace zm
