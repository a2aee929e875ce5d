/*
 * Checks the program's desktop options once and resolves them into a DesktopBehaviour, which is
 * then applied to a web view as it is attached.
 */
#include "shell/app/desktop_behaviour.h"

#include "shell/downloads/download_tracker.h"
#include "shell/permissions/permission_guard.h"

namespace zm {

Result<DesktopBehaviour> make_desktop_behaviour(const DesktopOptions& options, const Context& context) {
  DesktopBehaviour behaviour;
  for (const std::string& url : options.notification_origins) {
    auto origin = notification_origin(url);
    // The first refused URL ends the whole call, so the caller gets either every listed origin or
    // an error, never a partial list.
    if (!origin) return Error{"notifications can be granted only to https origins, not to '" + url + "'"};
    behaviour.notification_origins.push_back(std::move(*origin));
  }
  // Name and icon fall back separately: setting only app_name still takes the icon name from the
  // package.
  behaviour.identity.app_name = options.app_name.empty() ? context.config.product_name : options.app_name;
  behaviour.identity.icon_name = options.icon_name.empty() ? context.package.package_name : options.icon_name;
  behaviour.identity.icon_rgba = context.icon_rgba;
  behaviour.identity.icon_width = context.icon_width;
  behaviour.identity.icon_height = context.icon_height;
  return behaviour;
}

void attach_desktop_behaviour(WebKitWebView* view, WebKitWebContext* context, const DesktopBehaviour& behaviour) {
  DownloadTracker::attach(view, context);
  // The guard gets only the origins; the sender's identity matters just to the notifications
  // below.
  guard_permissions(view, context, behaviour.notification_origins);
  show_notifications_on_desktop(view, behaviour.identity);
}

}  // namespace zm
