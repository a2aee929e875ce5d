#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "shell/description/context.h"
#include "shell/app/desktop_options.h"
#include "shell/permissions/desktop_notifications.h"
#include "shell/permissions/permission_policy.h"
#include "base/result.h"

namespace zm {

// What every web view of the shell does as part of a desktop app, resolved
// once from the program's options and the compiled-in context.
struct DesktopBehaviour {
  std::vector<NotificationOrigin> notification_origins;
  NotificationIdentity identity;
};

// An origin that cannot be granted (not an absolute https URL) is an error:
// the options are compiled in, so it is a build mistake. A name or icon left
// empty is the product's name and the package name.
Result<DesktopBehaviour> make_desktop_behaviour(const DesktopOptions& options, const Context& context);

// Gives a new web view the shell's downloads, permission answers and desktop
// notifications. `context` is the view's own web context.
void attach_desktop_behaviour(WebKitWebView* view, WebKitWebContext* context, const DesktopBehaviour& behaviour);

}  // namespace zm
