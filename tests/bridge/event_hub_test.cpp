#include <gtest/gtest.h>

#include "shell/bridge_scripts.h"
#include "shell/command.h"
#include "shell/event_hub.h"

namespace zm {
namespace {

TEST(EventHub, DeliversToTheListenersOfTheNamedEventAndWebView) {
  EventHub hub;
  const uint32_t a = hub.listen("main", "ready", 10);
  const uint32_t b = hub.listen("other", "ready", 11);
  hub.listen("main", "gone", 12);
  EXPECT_NE(a, b);

  EXPECT_EQ(hub.listeners("ready", nullptr).size(), 2u);
  const std::string main = "main";
  auto only_main = hub.listeners("ready", &main);
  ASSERT_EQ(only_main.size(), 1u);
  EXPECT_EQ(only_main[0].handler, 10u);

  EXPECT_FALSE(hub.unlisten("other", "ready", a)) << "a web view cannot remove another's listener";
  EXPECT_TRUE(hub.unlisten("main", "ready", a));
  EXPECT_EQ(hub.listeners("ready", nullptr).size(), 1u);

  hub.forget_webview("other");
  EXPECT_TRUE(hub.listeners("ready", nullptr).empty());
  EXPECT_EQ(hub.listeners("gone", nullptr).size(), 1u);
}

TEST(EventHub, AcceptsOnlyPlainEventNames) {
  for (const char* good : {"ready", "app:state/changed", "a-b_c"}) EXPECT_TRUE(EventHub::valid_event_name(good)) << good;
  for (const char* bad : {"", "a b", "x'); alert(1); ('", "é", "a.b"}) EXPECT_FALSE(EventHub::valid_event_name(bad)) << bad;
}

TEST(BridgeScripts, EmbedEventMessagesAsStringLiteralsOnly) {
  const std::string message = "{\"x\":\"</script>'\\\"\u2028\"}";
  const std::string script = event_delivery_script(message);
  const std::string prefix = "{ detail: ", suffix = " }));";
  const size_t start = script.find(prefix);
  ASSERT_NE(start, std::string::npos) << script;
  ASSERT_TRUE(script.ends_with(suffix)) << script;
  // What sits between is one JSON string literal that reads back as the
  // message: no quote in the message can end it and run as code.
  const std::string literal =
      script.substr(start + prefix.size(), script.size() - suffix.size() - start - prefix.size());
  const Json parsed = Json::parse(literal);
  ASSERT_TRUE(parsed.is_string());
  EXPECT_EQ(parsed.get<std::string>(), message);
}

}  // namespace
}  // namespace zm
