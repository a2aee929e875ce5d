#pragma once

#include <webkit2/webkit2.h>

#include <chrono>

#include "base/gobject_ptr.h"
#include "shell/page/navigation_rule.h"

namespace zm {

class PopupWindows;

// Real input to any of the program's web views, from the display system.
// A navigation of one window may be started by a click in another (a pop-up
// setting its opener's location), so the guard asks whether the user gave
// the program input at all. Main thread only.
UserActivation& program_activation();

// Keeps pages from replacing a window's top-level page without the user:
// feeds every navigation decision, main-frame response and frame report of
// one web view to its page state (shell/page/page_state.h, which judges
// them) and carries out the verdict. Belongs to the view's behaviour.
// Main thread only.
class NavigationGuard {
 public:
  NavigationGuard(WebKitWebView* view, PopupWindows& popups);
  ~NavigationGuard();
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;

  // A navigation decision to a web or engine address; for the record only:
  // whether it is the main frame's shows later.
  void note_navigation(WebKitNavigationAction* action);
  // The response decision of any frame's document: true when it was the
  // main frame's and the guard refused it (the decision is then ignored).
  bool refuse_response(WebKitResponsePolicyDecision* decision);

 private:
  static void on_frame_origin(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitWebView* view_;
  PopupWindows& popups_;
  GRef<WebKitUserContentManager> content_;
};

}  // namespace zm
