#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell/window/page_fullscreen.h"

namespace zm {

// Follows a page's fullscreen in one web view and its window (the engine's
// enter-fullscreen and leave-fullscreen, the window manager's state) and
// holds every close of the window or the view while the engine is in the
// transition. WebKitGTK 2.50 crashes the UI process (SIGSEGV, dispatched from
// an incoming message of the web process) when the window or its view is
// destroyed from the engine's request until a while after the window
// manager's answer, while the web process lays the page out at the new size
// and reports back; the engine says nothing when it is done. So a close
// waits kSettleMs after the answer, or kMaxWaitMs at the latest should the
// window manager never answer. Remove once the engine copes with a view
// destroyed during the transition.
//
// One for every window with a web view, described window and pop-up alike.
// Main thread only; the owner destroys it before the window and view go, or
// calls forget() when they do.
class FullscreenHold {
 public:
  static constexpr guint kSettleMs = 1000;
  static constexpr guint kMaxWaitMs = 3000;

  FullscreenHold(GtkWindow* window, WebKitWebView* view);
  ~FullscreenHold();
  FullscreenHold(const FullscreenHold&) = delete;
  FullscreenHold& operator=(const FullscreenHold&) = delete;

  // The page's fullscreen, for what the window reports of its geometry.
  const PageFullscreen& page() const { return page_; }
  // Whether a close must wait now.
  bool in_transition() const;
  // Runs `resume` once the transition is over, or after kMaxWaitMs at the
  // latest. Held closes run in the order they were asked for, each once.
  void hold(std::function<void()> resume);
  // The window or view is going: nothing held runs any more.
  void forget();
  // Whether the page has been in fullscreen at least once.
  bool page_was_fullscreen() const { return page_was_fullscreen_; }

 private:
  static gboolean on_enter(WebKitWebView*, gpointer self);
  static gboolean on_leave(WebKitWebView*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  bool window_fullscreen() const;
  void settle();
  void release();

  GtkWindow* window_;      // not owned; nulled by forget()
  WebKitWebView* view_;    // not owned; nulled by forget()
  PageFullscreen page_;
  guint settle_timeout_ = 0;   // the window manager answered; the engine is not done yet
  guint max_wait_timeout_ = 0;
  bool waited_out_ = false;    // held once for kMaxWaitMs: no more holding
  bool page_was_fullscreen_ = false;
  std::vector<std::function<void()>> held_;
  // A held close may end the owner and this object with it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Ends a web view that goes, with its window (called from the window's
// destroy handler, before GTK destroys the window's children) or without it
// (the page's window.close(), the webview_close command). `content` is what
// the window packs: the view itself or the outermost of the shell's
// wrappers around it (the box and overlay of its bars).
//
// WebKitGTK 2.50 drawing without GL compositing crashes the UI process a
// while after a web view that has been in a page's fullscreen is destroyed,
// long after the page left it: in a bare WebKitGTK window (bench/fullscreen)
// 6 of 6 runs crashed with the view, and 6 of 6 with the window, destroyed
// 2 s after leave-fullscreen; 0 of 6 when the program ended right after
// destroying the window; with GL compositing 0 of 4 and 0 of 4. So such a
// view, in a described window or a pop-up alike and whatever the drawing
// path, is taken out of its window with its wrappers (whose bars its
// behaviour still updates), its page stopped, and kept undrawn until the
// process ends; any other view is destroyed. Remove the keeping once the
// engine no longer crashes there.
void end_web_view(WebKitWebView* view, GtkWidget* content, const FullscreenHold& hold);

}  // namespace zm
