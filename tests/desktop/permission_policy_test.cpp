/*
 * Checks which permission requests are granted and how often a page may show notifications. The
 * policy works in steps: notification_origin() reduces a URL to an https host and port,
 * may_notify() looks for that origin in the granted list, and decide_permission() takes the answer
 * as its flag. NotificationBudget is separate and limits the number shown within a sliding
 * interval, with the time passed in by the caller.
 */
#include "shell/permissions/permission_policy.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(PermissionPolicy, OnlyNotificationsOfAGrantedPageAreAllowed) {
  // The list is written by hand, so a kind added to the enum is not covered until it is added here
  // too.
  const PermissionKind everything_else[] = {
      PermissionKind::Geolocation,    PermissionKind::UserMedia,         PermissionKind::DeviceInfo,
      PermissionKind::PointerLock,    PermissionKind::Clipboard,         PermissionKind::MediaKeySystem,
      PermissionKind::WebsiteDataAccess, PermissionKind::Unknown,
  };
  for (PermissionKind kind : everything_else) {
    SCOPED_TRACE(std::string(permission_kind_name(kind)));
    // Not even the workspace site gets these.
    EXPECT_EQ(decide_permission(kind, true), PermissionDecision::Deny);
    EXPECT_EQ(decide_permission(kind, false), PermissionDecision::Deny);
  }
  EXPECT_EQ(decide_permission(PermissionKind::Notification, true), PermissionDecision::Allow);
  EXPECT_EQ(decide_permission(PermissionKind::Notification, false), PermissionDecision::Deny);
}

TEST(PermissionPolicy, MayNotifyComparesWholeOrigins) {
  // Port 0 stands for the default https port, which is why a URL that spells out :443 matches the
  // second entry.
  const std::vector<NotificationOrigin> granted = {{"127.0.0.1", 47443}, {"workspace.example.com", 0}};
  // Hosts are compared whole and without regard to case, so neither a subdomain nor a longer name
  // that begins with the granted one matches. In the user info case the host is what follows the
  // @, evil.test.
  const struct {
    const char* name;
    const char* url;
    bool expected;
  } cases[] = {
      {"workspace page", "https://127.0.0.1:47443/dashboard", true},
      {"workspace, other path and query", "https://127.0.0.1:47443/a/b?c#d", true},
      {"same host, other port", "https://127.0.0.1:47444/dashboard", false},
      {"same host and port over http", "http://127.0.0.1:47443/dashboard", false},
      {"default port spelled out", "https://workspace.example.com:443/x", true},
      {"host case", "https://WORKSPACE.example.com/x", true},
      {"subdomain", "https://a.workspace.example.com/x", false},
      {"look-alike suffix", "https://workspace.example.com.evil.test/x", false},
      {"user info trick", "https://workspace.example.com@evil.test/x", false},
      {"local app origin", "app://localhost/index.html", false},
      {"about:blank", "about:blank", false},
      {"nothing committed", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(may_notify(granted, c.url), c.expected);
  }
}

TEST(PermissionPolicy, NotificationOriginsAreHttpsOnly) {
  // An explicit 443 and no port at all both give port 0, and the host comes back in lower case, so
  // equal origins compare equal field by field.
  const struct {
    const char* name;
    const char* url;
    std::optional<NotificationOrigin> expected;
  } cases[] = {
      {"workspace with port", "https://127.0.0.1:47443/dashboard", NotificationOrigin{"127.0.0.1", 47443}},
      {"default port", "https://workspace.example.com/dashboard", NotificationOrigin{"workspace.example.com", 0}},
      {"explicit default port", "https://workspace.example.com:443/", NotificationOrigin{"workspace.example.com", 0}},
      {"host case folded", "https://WorkSpace.Example.COM/", NotificationOrigin{"workspace.example.com", 0}},
      {"scheme case folded", "HTTPS://a.example/", NotificationOrigin{"a.example", 0}},
      {"plain http", "http://workspace.example.com/", std::nullopt},
      {"local app origin", "app://localhost/index.html", std::nullopt},
      {"file", "file:///home/u/page.html", std::nullopt},
      {"data", "data:text/html,hi", std::nullopt},
      {"relative", "/dashboard", std::nullopt},
      {"empty", "", std::nullopt},
      {"no host", "https:///dashboard", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notification_origin(c.url), c.expected);
  }
}

TEST(NotificationBudget, BoundsAPageThatNotifiesInALoop) {
  using namespace std::chrono_literals;
  NotificationBudget budget;
  const auto start = NotificationBudget::Clock::time_point{} + 1h;
  size_t shown = 0;
  // The 1000 tries fall within one second, and admit() adds 1 for each one let through.
  for (int i = 0; i < 1000; ++i) shown += budget.admit(start + i * 1ms);
  EXPECT_EQ(shown, NotificationBudget::kMaxShown);
  // Still within the interval of the first one: nothing more.
  EXPECT_FALSE(budget.admit(start + NotificationBudget::kInterval - 1ms));
  // Once the first has aged out, one more fits.
  EXPECT_TRUE(budget.admit(start + NotificationBudget::kInterval));
  // At exactly kInterval the notification from the start has aged out, and the call above took its
  // place. The many refused tries did not count, or that call would have failed as well.
  EXPECT_FALSE(budget.admit(start + NotificationBudget::kInterval));
  // A quiet page gets its full share again.
  size_t later = 0;
  // Twenty tries can reach the full share only while kMaxShown is at most 20.
  for (int i = 0; i < 20; ++i) later += budget.admit(start + 10 * NotificationBudget::kInterval + i * 1s);
  EXPECT_EQ(later, NotificationBudget::kMaxShown);
}

}  // namespace
}  // namespace zm
