#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zm {

// What a page may ask the web engine for. `Unknown` stands for every kind of
// request the engine adds after this table was written.
enum class PermissionKind {
  Notification,
  Geolocation,
  UserMedia,          // camera, microphone, screen capture
  DeviceInfo,         // the list of cameras and microphones
  PointerLock,
  Clipboard,          // reading the clipboard
  MediaKeySystem,     // encrypted media
  WebsiteDataAccess,  // storage access across sites
  Unknown,
};

enum class PermissionDecision { Allow, Deny };

// The decision for a request that reaches the shell. Deny by default: the one
// thing granted is notifications, and only when the page's origin may notify.
// The engine hands requests over without the requesting origin; it forwards
// notification requests only from the document in the main frame (requests
// from cross-origin frames never reach the shell), so `page_may_notify` is
// whether the origin of the main frame's committed document has the grant.
// Denying a notification request also withdraws the up-front grant of the
// asking origin, which is why a granted page's request must be allowed.
PermissionDecision decide_permission(PermissionKind kind, bool page_may_notify);

std::string_view permission_kind_name(PermissionKind kind);

// An origin that may show desktop notifications, in the parts the engine's
// security origin takes. The grant is also handed to the engine up front, so
// the page sees Notification.permission "granted" before it asks. Only https origins qualify: a grant to plain http
// would go to whoever can tamper with the network on the way.
struct NotificationOrigin {
  std::string host;
  uint16_t port = 0;  // 0: the scheme's default port
  bool operator==(const NotificationOrigin&) const = default;
};

// The origin of an absolute https URL ("https://host[:port]/..."), or nothing
// for any other scheme, a relative or malformed URL, or one without a host.
std::optional<NotificationOrigin> notification_origin(std::string_view url);

// Whether the page at `url` (the engine's committed address) is of one of the
// granted origins.
bool may_notify(const std::vector<NotificationOrigin>& granted, std::string_view url);

// Bounds the desktop notifications of one window: at most kMaxShown within any
// kInterval. A page that notifies in a loop shows the first few and the rest
// are dropped, so neither the desktop nor the shell drowns.
class NotificationBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kMaxShown = 10;
  static constexpr std::chrono::seconds kInterval{60};

  // True when one more notification may be shown at `now`; counts it.
  bool admit(Clock::time_point now);

 private:
  std::deque<Clock::time_point> shown_;
};

}  // namespace zm
