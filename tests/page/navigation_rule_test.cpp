/*
 * Pins down the rules that decide who may move the top document elsewhere and when a page may open
 * the print dialog. classify_scheme sorts addresses into classes, rule_address picks the address
 * whose origin counts when the document shown has none of its own, and decide_top_navigation
 * judges one navigation from its addresses, referrer and flags. UserActivation is the short-lived
 * record of user input that may_print draws on. Times are passed in as arguments, so no test has
 * to sleep.
 */
#include "shell/page/navigation_rule.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(NavigationRule, SchemeClass) {
  struct Case {
    const char* url;
    SchemeClass kind;
  };
  const Case cases[] = {
      {"https://workspace.test/", SchemeClass::Web},
      {"HTTP://workspace.test/", SchemeClass::Web},
      {"mailto:someone@example.test", SchemeClass::External},
      {"tel:+4930123", SchemeClass::External},
      {"sms:+4930123", SchemeClass::External},
      {"zoommtg://meet", SchemeClass::External},
      {"javascript:void(0)", SchemeClass::Engine},
      {"data:text/html,x", SchemeClass::Engine},
      {"about:blank", SchemeClass::Engine},
      {"blob:https://workspace.test/1", SchemeClass::Engine},
      {"file:///etc/passwd", SchemeClass::Local},
      {"app://localhost/index.html", SchemeClass::Local},
      {"no scheme at all", SchemeClass::Local},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(classify_scheme(c.url), c.kind);
  }
}

// The referrer is the main evidence of who started a navigation. One of the page's own origin,
// whether bare or with a path, marks the page itself; a foreign one means refusal unless there was
// a gesture. An empty referrer proves nothing and is refused for web targets unless something else
// vouches for the navigation: history, the shell, or a top document that is alone.
TEST(NavigationRule, TopNavigation) {
  const char* home = "https://workspace.test/dashboard";
  struct Case {
    const char* name;
    TopNavigation navigation;
    TopNavigationVerdict verdict;
  };
  using V = TopNavigationVerdict;
  // The fields are positional: address shown, target, referrer, then flags for a user gesture, for
  // back, forward or reload, for a load the shell started, and for a top document that is alone.
  // So {home, target, "", false, false, false, true} is a navigation without a referrer from a
  // page that has no one else in it. The port is part of the origin, which is why
  // workspace.test:8443 counts as foreign to workspace.test.
  const Case cases[] = {
      {"the first load", {"", "https://workspace.test/dashboard"}, V::Allow},
      {"within the origin, by the page itself", {home, "https://workspace.test/other", "https://workspace.test/"},
       V::Allow},
      // A frame may not send the top to a forwarding page of the workspace.
      {"within the origin, by a foreign frame", {home, "https://workspace.test/forward", "https://evil.test/f"},
       V::Refuse},
      {"within the origin, no referrer, not alone", {home, "https://workspace.test/other", ""}, V::Refuse},
      {"within the origin, no referrer, alone", {home, "https://workspace.test/other", "", false, false, false, true},
       V::Allow},
      {"the page's own script leaves", {home, "https://idp.example/", "https://workspace.test/"}, V::Allow},
      {"the page's own script, full referrer", {home, "https://idp.example/", "https://workspace.test/dashboard"},
       V::Allow},
      {"a foreign frame without a gesture", {home, "https://evil.test/phish", "https://evil.test/frame"}, V::Refuse},
      {"a foreign frame sending no referrer", {home, "https://evil.test/phish", ""}, V::Refuse},
      {"same host, another port", {home, "https://workspace.test:8443/", "https://workspace.test:8443/f"},
       V::Refuse},
      {"a foreign frame with a gesture", {home, "https://evil.test/phish", "https://evil.test/frame", true},
       V::Allow},
      {"to the local app origin: its own rules", {home, "app://localhost/", ""}, V::Allow},
      {"back, forward or reload", {home, "https://evil.test/", "", false, true}, V::Allow},
      // A redirect hop is judged as the navigation that started the chain.
      {"the workspace's open redirect, started by a foreign frame",
       {home, "https://evil.test/", "https://evil.test/frame"}, V::Refuse},
      {"a redirect of the page's own navigation", {home, "https://idp.example/", "https://workspace.test/"},
       V::Allow},
      {"a redirect of a load the shell started", {home, "https://idp.example/", "", false, false, true}, V::Allow},
      // The top document alone could have started it: its own navigation,
      // whatever its referrer policy.
      {"no referrer, the top document alone", {home, "https://idp.example/", "", false, false, false, true},
       V::Allow},
      {"no referrer, a foreign frame in the page", {home, "https://idp.example/", ""}, V::Refuse},
      // The engine's documents are another origin's as well.
      {"a foreign window blanks the page", {home, "about:blank", "https://evil.test/"}, V::Refuse},
      {"a foreign frame loads a data: page", {home, "data:text/html,x", ""}, V::Refuse},
      {"the page opens its own blob", {home, "blob:https://workspace.test/1", "https://workspace.test/"}, V::Allow},
      {"another origin's blob", {home, "blob:https://evil.test/1", ""}, V::Refuse},
      {"the page blanks itself, alone", {home, "about:blank", "", false, false, false, true}, V::Allow},
      {"a javascript: address replaces nothing", {home, "javascript:void(0)", ""}, V::Allow},
      // A blank top document keeps the origin it replaced: the second step
      // is judged too.
      {"the second step from a blank page", {rule_address("about:blank", home), "https://evil.test/",
                                             "https://evil.test/"},
       V::Refuse},
      {"leaving a foreign page by script", {"https://evil.test/", "https://other.test/", "https://evil.test/"},
       V::Allow},
      {"the local app origin hands over to the workspace", {"app://localhost/index.html",
                                                             "https://workspace.test/dashboard", ""},
       V::Allow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_top_navigation(c.navigation), c.verdict);
  }
}

// about:, data: and blob: documents are judged by the address they replaced, so a page cannot shed
// its origin by going blank first. Web and app addresses stand for themselves.
TEST(NavigationRule, RuleAddress) {
  const char* home = "https://workspace.test/dashboard";
  EXPECT_EQ(rule_address("https://idp.example/", home), "https://idp.example/");
  EXPECT_EQ(rule_address("about:blank", home), home);
  EXPECT_EQ(rule_address("data:text/html,x", home), home);
  // The origin written inside the blob address is ignored; the fallback is used here too.
  EXPECT_EQ(rule_address("blob:https://evil.test/1", home), home);
  EXPECT_EQ(rule_address("about:blank", ""), "") << "the view's first document";
  EXPECT_EQ(rule_address("app://localhost/index.html", home), "app://localhost/index.html");
}

TEST(NavigationRule, ActivationLastsASecondAndIsSpentOnce) {
  using namespace std::chrono_literals;
  // An arbitrary fixed start; the steps below are offsets from it.
  const UserActivation::Clock::time_point t0{10s};
  UserActivation activation;
  EXPECT_FALSE(activation.active(t0)) << "no input yet";
  activation.note_input(t0);
  EXPECT_TRUE(activation.active(t0 + 999ms));
  // The window is half open: 999 ms after the input still counts, 1000 ms no longer does.
  EXPECT_FALSE(activation.active(t0 + 1000ms));
  // active() only looks, so the input is still there to be spent, and the expired query above has
  // not cleared it. consume() takes it, and the call 10 ms later fails although the second is not
  // over.
  EXPECT_TRUE(activation.consume(t0 + 10ms));
  EXPECT_FALSE(activation.consume(t0 + 20ms)) << "spent";
  // New input arms it again after it was spent.
  activation.note_input(t0 + 2s);
  EXPECT_TRUE(activation.consume(t0 + 2s));
}

TEST(NavigationRule, Print) {
  using namespace std::chrono_literals;
  const UserActivation::Clock::time_point t0{10s};
  struct Case {
    const char* name;
    PrintRequest request;
    bool dialog_open;
    bool input;
    bool allowed;
  };
  // A page needs input to print, while the keyboard request is itself the user's act and needs
  // none. An open dialog blocks both, even with fresh input.
  const Case cases[] = {
      {"page print with a click", PrintRequest::Page, false, true, true},
      {"page print without one", PrintRequest::Page, false, false, false},
      {"page print while a dialog is up", PrintRequest::Page, true, true, false},
      {"Ctrl+P", PrintRequest::Keyboard, false, false, true},
      {"Ctrl+P while a dialog is up", PrintRequest::Keyboard, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh activation per case, because a granted page print spends the input and would
    // otherwise affect the next row.
    UserActivation activation;
    if (c.input) activation.note_input(t0);
    // 100 ms lies well inside the one-second window, so expiry plays no part in these cases.
    EXPECT_EQ(may_print(c.request, c.dialog_open, activation, t0 + 100ms), c.allowed);
  }
  UserActivation once;
  once.note_input(t0);
  EXPECT_TRUE(may_print(PrintRequest::Page, false, once, t0 + 1ms));
  // Only 2 ms after the input, so the refusal comes from the first print having spent it and not
  // from age.
  EXPECT_FALSE(may_print(PrintRequest::Page, false, once, t0 + 2ms)) << "one dialog per click, not a loop of them";
}

}  // namespace
}  // namespace zm
