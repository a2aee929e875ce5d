#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "shell/browsing/browsing_options.h"
#include "shell/permissions/permission_policy.h"
#include "shell/window/page_script.h"
#include "base/gobject_ptr.h"

namespace zm {

// The pop-up windows of the whole program: the new windows that pages of an
// allowed origin open with window.open() and the like. Each is a related web
// view (the opener's web process, session, cookies and window.opener) in a
// plain native window of its own. Pop-ups are not windows of the
// application's description: they carry no label, no extension sees them,
// the geometry store never hears of them, and they keep the program from
// ending no more than a dialog would. Main thread only.
class PopupWindows {
 public:
  // `page_scripts` are the extensions' scripts every web view gets, so the
  // link-click takeover holds in pop-ups too.
  // `notification_origins` are the origins granted notifications, whose
  // grant no pop-up may change.
  PopupWindows(BrowsingOptions options, std::vector<PageScript> page_scripts,
               std::vector<NotificationOrigin> notification_origins = {});
  ~PopupWindows();
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;

  // The engine's request from `opener` for a new window: the new web view,
  // already packed into its (not yet shown) window, or nullptr when refused.
  WebKitWebView* create(WebKitWebView* opener, WebKitNavigationAction* action);

  std::size_t open_count() const { return popups_.size(); }

 private:
  class Popup;
  WebKitUserContentManager* content();
  void forget(Popup* popup);

  BrowsingOptions options_;
  std::vector<PageScript> page_scripts_;
  std::vector<NotificationOrigin> notification_origins_;
  GRef<WebKitUserContentManager> content_;  // shared by every pop-up, made on first use
  std::vector<std::unique_ptr<Popup>> popups_;
};

}  // namespace zm
