/*
 * Checks the set of event listeners, in which an entry is the combination of web view, event and
 * handler. Entries are added first, then one is removed, and the remaining rows rely on that
 * state.
 */
#include "shell/commands/app_listeners.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(AppListeners, PerWebViewPairs) {
  AppListenerSet set;
  set.add("main", "resumed", 1);
  set.add("main", "resumed", 1);  // twice is once
  set.add("main", "resumed", 2);
  set.add("other", "resumed", 1);

  EXPECT_TRUE(set.contains("main", "resumed", 1));
  EXPECT_TRUE(set.contains("other", "resumed", 1));
  EXPECT_FALSE(set.contains("main", "paused", 1));

  ASSERT_TRUE(set.remove("main", "resumed", 1));
  EXPECT_FALSE(set.contains("main", "resumed", 1));
  EXPECT_TRUE(set.contains("main", "resumed", 2)) << "only the named handler goes";
  EXPECT_TRUE(set.contains("other", "resumed", 1)) << "another web view's listener stays";

  struct Case {
    const char* name;
    const char* webview;
    const char* event;
    uint32_t handler;
  };
  // Each row differs from a stored entry in one part, or names the entry removed above. The first
  // row also shows that the repeated add left no second copy behind.
  const Case unknown[] = {
      {"already removed", "main", "resumed", 1},
      {"other web view's pair", "third", "resumed", 2},
      {"other event", "main", "paused", 2},
      {"other handler", "other", "resumed", 9},
  };
  for (const Case& c : unknown) {
    SCOPED_TRACE(c.name);
    auto removed = set.remove(c.webview, c.event, c.handler);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message, "listener not found");
  }
}

}  // namespace
}  // namespace zm
