#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "shell/browsing/site_identity.h"

namespace zm {

// The slim bar above a page that is not the workspace site's: the site's
// host (and port) and whether the connection is secure, so the user always
// sees who they are talking to. It sits at the top of the overlay around the
// web view, and the view moves down by its height while it shows. Made the
// first time a window needs it; its widgets belong to the overlay.
class OriginBar {
 public:
  OriginBar(GtkOverlay* overlay, WebKitWebView* view);
  ~OriginBar();
  OriginBar(const OriginBar&) = delete;
  OriginBar& operator=(const OriginBar&) = delete;

  void show(const SiteIdentity& site);
  void hide();

 private:
  WebKitWebView* view_;
  GtkWidget* bar_;    // owned by the overlay
  GtkWidget* icon_;   // owned by the bar
  GtkWidget* label_;  // owned by the bar
  GRef<GtkWidget> bar_ref_;  // keeps the widgets valid until this object goes
};

}  // namespace zm
