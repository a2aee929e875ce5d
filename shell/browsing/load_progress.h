#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

namespace zm {

// The thin line along the top of a web view that says a page is on its way:
// shown once a main-frame load has taken longer than half a second, filled
// as the engine estimates the load's progress, in the theme's accent colour,
// and gone when the load ends, fails or is stopped. A screen reader finds it
// as a progress bar named for the loading page, busy while it shows, and
// hears the view busy as the line comes. Its widget belongs to the overlay it sits in.
class LoadProgress {
 public:
  LoadProgress(GtkOverlay* overlay, WebKitWebView* view);
  ~LoadProgress();
  LoadProgress(const LoadProgress&) = delete;
  LoadProgress& operator=(const LoadProgress&) = delete;

  // The main frame started loading (a navigation, a reload) or ended.
  void started();
  void ended();

 private:
  void show();
  void update();

  WebKitWebView* view_;
  GtkWidget* bar_;  // owned by the overlay
  GRef<GtkWidget> bar_ref_;  // keeps it readable when the overlay went first
  guint delay_ = 0;  // the half second before the line shows
};

}  // namespace zm
