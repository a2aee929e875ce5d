#include "shell/permissions/permission_guard.h"

#include "shell/page/web_view_page.h"

namespace zm {
namespace {

// What the guard of one view knows: the granted origins, and whether the
// document the main frame has committed to is of one of them. The address is
// the engine's, taken when it commits, not anything the page reports.
struct ViewGuard {
  std::vector<NotificationOrigin> granted;
  bool page_may_notify = false;
};

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  const auto* guard = static_cast<ViewGuard*>(data);
  // Answered at once, whatever the page does: a page that asks in a loop gets
  // a loop of answers and nothing piles up in the shell.
  if (decide_permission(classify_permission_request(request), guard->page_may_notify) == PermissionDecision::Allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// Until a new document commits, the one on display is the one that asks.
void watch_committed(WebKitWebView* view, ViewGuard* guard) {
  WebViewPage::of(view).on_commit(
      [guard](const std::string& uri) { guard->page_may_notify = may_notify(guard->granted, uri); });
}

void grant_notifications(WebKitWebContext* context, const std::vector<NotificationOrigin>& origins) {
  GList* allowed = nullptr;
  for (const NotificationOrigin& origin : origins)
    allowed = g_list_prepend(allowed, webkit_security_origin_new("https", origin.host.c_str(), origin.port));
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

PermissionKind classify_permission_request(WebKitPermissionRequest* request) {
  const std::pair<GType, PermissionKind> kinds[] = {
      {WEBKIT_TYPE_NOTIFICATION_PERMISSION_REQUEST, PermissionKind::Notification},
      {WEBKIT_TYPE_GEOLOCATION_PERMISSION_REQUEST, PermissionKind::Geolocation},
      {WEBKIT_TYPE_USER_MEDIA_PERMISSION_REQUEST, PermissionKind::UserMedia},
      {WEBKIT_TYPE_DEVICE_INFO_PERMISSION_REQUEST, PermissionKind::DeviceInfo},
      {WEBKIT_TYPE_POINTER_LOCK_PERMISSION_REQUEST, PermissionKind::PointerLock},
      {WEBKIT_TYPE_CLIPBOARD_PERMISSION_REQUEST, PermissionKind::Clipboard},
      {WEBKIT_TYPE_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST, PermissionKind::MediaKeySystem},
      {WEBKIT_TYPE_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST, PermissionKind::WebsiteDataAccess},
  };
  for (auto [type, kind] : kinds)
    if (G_TYPE_CHECK_INSTANCE_TYPE(request, type)) return kind;
  return PermissionKind::Unknown;
}

void guard_popup_permissions(WebKitWebView* view, const std::vector<NotificationOrigin>& notification_origins) {
  auto* guard = new ViewGuard{notification_origins};
  g_signal_connect_data(view, "permission-request", G_CALLBACK(on_permission_request), guard,
                        +[](gpointer data, GClosure*) { delete static_cast<ViewGuard*>(data); }, GConnectFlags(0));
  watch_committed(view, guard);
  g_signal_connect(view, "show-notification", G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification,
                                                             gpointer) -> gboolean {
                     // Closed at once, so the page hears of it and keeps nothing open.
                     webkit_notification_close(notification);
                     return TRUE;
                   }),
                   nullptr);
}

void guard_permissions(WebKitWebView* view, WebKitWebContext* context,
                       const std::vector<NotificationOrigin>& notification_origins) {
  auto* guard = new ViewGuard{notification_origins};
  g_signal_connect_data(view, "permission-request", G_CALLBACK(on_permission_request), guard,
                        +[](gpointer data, GClosure*) { delete static_cast<ViewGuard*>(data); }, GConnectFlags(0));
  // Owned by the handler above, which goes when the view is finalized, as the
  // record of the committed page does.
  watch_committed(view, guard);
  // The grant reaches web processes when they start; the context asks for it
  // before each one. The list is the context's to keep, freed with it.
  auto* origins = new std::vector<NotificationOrigin>(notification_origins);
  g_signal_connect_data(
      context, "initialize-notification-permissions",
      G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
        grant_notifications(context, *static_cast<std::vector<NotificationOrigin>*>(data));
      }),
      origins, +[](gpointer data, GClosure*) { delete static_cast<std::vector<NotificationOrigin>*>(data); },
      GConnectFlags(0));
  grant_notifications(context, notification_origins);
}

}  // namespace zm
