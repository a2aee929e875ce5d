/*
 * Checks which listeners EventHub hands back for an event, who may remove them, and how a message
 * is put into a script run in a page. A listener is filed under its web view, document and event,
 * and the id from listen is the key for removing it later. The script tests build the delivery
 * call and the relay source as text and inspect that text, so no web view is started.
 */
#include <gtest/gtest.h>

#include "shell/bridge/bridge_message.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command.h"
#include "shell/bridge/event_hub.h"

namespace zm {
namespace {

TEST(EventHub, DeliversToTheListenersOfTheNamedEventAndWebView) {
  EventHub hub;
  const uint32_t a = hub.listen("main", "doc-a", "ready", 10);
  const uint32_t b = hub.listen("other", "doc-b", "ready", 11);
  hub.listen("main", "doc-a", "gone", 12);
  EXPECT_NE(a, b);

  EXPECT_EQ(hub.listeners("ready", nullptr).size(), 2u);
  // The filter is passed by pointer: null asks for the event's listeners in every web view, a
  // label narrows them to one.
  const std::string main = "main";
  auto only_main = hub.listeners("ready", &main);
  // ASSERT rather than EXPECT, because the next lines read element 0 and must not run on an empty
  // result.
  ASSERT_EQ(only_main.size(), 1u);
  EXPECT_EQ(only_main[0].handler, 10u);
  EXPECT_EQ(only_main[0].document, "doc-a") << "a listener carries the document it is delivered to";

  EXPECT_FALSE(hub.unlisten("other", "doc-a", "ready", a)) << "a web view cannot remove another's listener";
  EXPECT_TRUE(hub.unlisten("main", "doc-a", "ready", a));
  // Two listeners were filed for "ready"; the refused removal left both and the accepted one took
  // one, so one remains, in "other".
  EXPECT_EQ(hub.listeners("ready", nullptr).size(), 1u);

  // Forgetting one web view drops its last "ready" listener and leaves the "gone" listener of
  // "main" in place.
  hub.forget_webview("other");
  EXPECT_TRUE(hub.listeners("ready", nullptr).empty());
  EXPECT_EQ(hub.listeners("gone", nullptr).size(), 1u);
}

TEST(EventHub, ListenersBelongToTheDocumentThatRegisteredThem) {
  EventHub hub;
  const uint32_t old_listener = hub.listen("main", "old-doc", "zelvo://drag-drop", 1);
  // Web view, event and handler id all match the first call; the document alone differs, so it has
  // to be part of the match when removing.
  const uint32_t new_listener = hub.listen("main", "new-doc", "zelvo://drag-drop", 1);
  EXPECT_FALSE(hub.unlisten("main", "new-doc", "zelvo://drag-drop", old_listener))
      << "a later document cannot remove an earlier one's listener, though their handler ids match";
  EXPECT_EQ(hub.listeners("zelvo://drag-drop", nullptr).size(), 2u);
  EXPECT_TRUE(hub.unlisten("main", "new-doc", "zelvo://drag-drop", new_listener));

  // The main frame moved on: every document the web view showed is gone.
  hub.forget_webview("main");
  EXPECT_TRUE(hub.listeners("zelvo://drag-drop", nullptr).empty());
}

TEST(EventHub, AcceptsOnlyPlainEventNames) {
  for (const char* good : {"ready", "app:state/changed", "a-b_c"}) EXPECT_TRUE(EventHub::valid_event_name(good)) << good;
  for (const char* bad : {"", "a b", "x'); alert(1); ('", "é", "a.b"}) EXPECT_FALSE(EventHub::valid_event_name(bad)) << bad;
}

TEST(BridgeScripts, EmbedEventMessagesAndDocumentTokensAsStringLiteralsOnly) {
  // The text holds what could end a string early: both kinds of quote, a backslash, a closing
  // script tag and U+2028, which older JavaScript treats as a line end.
  const std::string message = "{\"x\":\"</script>'\\\"\u2028\"}";
  const std::string document = "abc\"); alert(1); (\"";
  const std::string script = event_delivery_script(document, message);
  const std::string prefix = "window.__zelvoDeliverEvent(", suffix = ");";
  // Both ends must be in place before the slice below, whose length is worked out by subtracting
  // their sizes.
  ASSERT_TRUE(script.starts_with(prefix)) << script;
  ASSERT_TRUE(script.ends_with(suffix)) << script;
  // What sits between is two JSON string literals that read back as the
  // token and the message: no quote in either can end them and run as code.
  const std::string arguments = "[" + script.substr(prefix.size(), script.size() - prefix.size() - suffix.size()) + "]";
  const Json parsed = Json::parse(arguments);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].get<std::string>(), document);
  EXPECT_EQ(parsed[1].get<std::string>(), message);
}

TEST(BridgeScripts, TheRelayCarriesTheBoundsItEnforces) {
  const std::string& relay = bridge_relay_script();
  EXPECT_NE(relay.find("const limit = " + std::to_string(kMaxBridgeMessageBytes) + ";"), std::string::npos);
  // The relay must hold the message as the same JSON literal that dump makes here, quotes
  // included.
  EXPECT_NE(relay.find(Json(message_too_large_message()).dump()), std::string::npos);
}

}  // namespace
}  // namespace zm
