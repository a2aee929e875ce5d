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

}  // namespace zm
