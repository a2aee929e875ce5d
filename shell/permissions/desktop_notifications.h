#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <span>
#include <string>

namespace zm {

// How the program appears as the sender of desktop notifications.
struct NotificationIdentity {
  std::string app_name;
  std::string icon_name;             // theme icon and desktop entry name
  std::span<const uint8_t> icon_rgba;  // the window icon, sent along as the image
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
};

// Shows the web view's notifications through the session's notification
// server (org.freedesktop.Notifications) under the program's name and icon.
// Clicking one tells the page and raises the view's window; closing it on
// either side closes it on the other. At most NotificationBudget's share of a
// window's notifications is shown; the rest are closed at once. Main thread.
void show_notifications_on_desktop(WebKitWebView* view, NotificationIdentity identity);

}  // namespace zm
