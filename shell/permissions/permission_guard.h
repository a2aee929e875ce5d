#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "shell/permissions/permission_policy.h"

namespace zm {

// Which of the policy's kinds an engine request is; requests of types this
// shell does not know are Unknown, and so denied.
PermissionKind classify_permission_request(WebKitPermissionRequest* request);

// Answers every permission request of the web view by the policy, at once,
// and hands the context the origins whose notifications are granted up front
// (the engine then checks each document's own origin against them). Nothing a
// page says about itself is consulted.
void guard_permissions(WebKitWebView* view, WebKitWebContext* context,
                       const std::vector<NotificationOrigin>& notification_origins);

// The guard of a pop-up's web view. Pop-ups share their opener's web
// process, and the engine keeps one notification decision per origin for the
// whole process: a refusal answered to a pop-up of a granted origin would
// withdraw the grant of every window of that origin, `main` included. So the
// pop-up's notification request is answered as `main`'s would be, which
// leaves the engine's record as it was, and what the pop-up then shows is
// dropped instead: no notification of a pop-up ever reaches the desktop.
// Every other request is denied. The context's up-front grants are not
// touched.
void guard_popup_permissions(WebKitWebView* view, const std::vector<NotificationOrigin>& notification_origins);

}  // namespace zm
