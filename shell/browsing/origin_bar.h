#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "base/gobject_ptr.h"
#include "shell/browsing/site_identity.h"

namespace zm {

// The slim bar above a page that is not the workspace site's: the site's
// host (and port) and whether the connection is secure, so the user always
// sees who they are talking to. It is the top line of the view's box, above
// anything else the shell shows there, so nothing of the page or of the
// shell's own bars lies over it. Made the first time a window needs it; its
// widgets belong to the box.
class OriginBar {
 public:
  explicit OriginBar(GtkBox* box);
  ~OriginBar();
  OriginBar(const OriginBar&) = delete;
  OriginBar& operator=(const OriginBar&) = delete;

  void show(const SiteIdentity& site);
  void hide();
  // A button on the bar that takes the window back to the program's home
  // page: the way out of a captive portal or a partner site the workspace
  // redirected to, which leave no history to go back through.
  void offer_way_home(std::function<void()> go_home);

 private:
  GtkWidget* bar_;    // owned by the box
  GtkWidget* icon_;   // owned by the bar
  GtkWidget* label_;  // owned by the bar
  GtkWidget* home_ = nullptr;  // owned by the bar, made when first offered
  std::function<void()> go_home_;
  GRef<GtkWidget> bar_ref_;  // keeps the widgets valid until this object goes
};

}  // namespace zm
