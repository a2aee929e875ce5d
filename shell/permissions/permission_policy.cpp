/*
 * Reduces a page's address to an https origin, decides on that basis what the engine may grant,
 * and counts notifications against a time window. A page's URL goes through notification_origin
 * into one normal form, may_notify compares that form with the granted list, and the result
 * reaches decide_permission as page_may_notify. The budget is separate and keeps its own state.
 */
#include "shell/permissions/permission_policy.h"

#include <glib.h>

namespace zm {

PermissionDecision decide_permission(PermissionKind kind, bool page_may_notify) {
  switch (kind) {
    case PermissionKind::Notification:
      return page_may_notify ? PermissionDecision::Allow : PermissionDecision::Deny;
    case PermissionKind::Geolocation:
    case PermissionKind::UserMedia:
    case PermissionKind::DeviceInfo:
    case PermissionKind::PointerLock:
    case PermissionKind::Clipboard:
    case PermissionKind::MediaKeySystem:
    case PermissionKind::WebsiteDataAccess:
    case PermissionKind::Unknown:
      return PermissionDecision::Deny;
  }
  return PermissionDecision::Deny;
}

std::string_view permission_kind_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notification: return "notification";
    case PermissionKind::Geolocation: return "geolocation";
    case PermissionKind::UserMedia: return "user-media";
    case PermissionKind::DeviceInfo: return "device-info";
    case PermissionKind::PointerLock: return "pointer-lock";
    case PermissionKind::Clipboard: return "clipboard";
    case PermissionKind::MediaKeySystem: return "media-key-system";
    case PermissionKind::WebsiteDataAccess: return "website-data-access";
    case PermissionKind::Unknown: return "unknown";
  }
  return "unknown";
}

std::optional<NotificationOrigin> notification_origin(std::string_view url) {
  g_autoptr(GUri) uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (!scheme || g_ascii_strcasecmp(scheme, "https") != 0 || !host || !*host) return std::nullopt;
  const int port = g_uri_get_port(uri);
  g_autofree gchar* lower = g_ascii_strdown(host, -1);
  NotificationOrigin origin{lower, 0};
  if (port > 0 && port != 443) origin.port = static_cast<uint16_t>(port);
  return origin;
}

bool may_notify(const std::vector<NotificationOrigin>& granted, std::string_view url) {
  auto origin = notification_origin(url);
  if (!origin) return false;
  for (const NotificationOrigin& one : granted)
    if (one == *origin) return true;
  return false;
}

// Drops the times that have left the window, then counts. After ten at second 0, one at second 59
// is refused and one at second 60 admitted. Refusals are not recorded, so a page that keeps asking
// does not lengthen its own wait.
bool NotificationBudget::admit(Clock::time_point now) {
  while (!shown_.empty() && now - shown_.front() >= kInterval) shown_.pop_front();
  if (shown_.size() >= kMaxShown) return false;
  shown_.push_back(now);
  return true;
}

}  // namespace zm
