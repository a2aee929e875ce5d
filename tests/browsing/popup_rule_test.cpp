/*
 * Checks the rules for pop-up windows in three steps: how an address is reduced to a web origin,
 * whether a request to open a window is granted, and where an open pop-up may go afterwards. The
 * decision compares the opener's origin with a list of allowed ones, so the first table underlies
 * the second. The functions take plain strings and counts and return a value, so no window is
 * needed.
 */
#include "shell/browsing/popup_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zm {
namespace {

TEST(PopupRule, WebOrigin) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  // An origin is scheme, host and port, in lower case, without user name, path or query. The port
  // is dropped when it is the scheme's default: 443 goes from https but stays on http. Addresses
  // that are not http or https, or have no host, have no origin.
  const Case cases[] = {
      {"https://workspace.test/dashboard", "https://workspace.test"},
      {"https://workspace.test:443/a", "https://workspace.test"},
      {"http://workspace.test:80/", "http://workspace.test"},
      {"https://127.0.0.1:47505/dashboard?x=1#y", "https://127.0.0.1:47505"},
      {"HTTPS://WorkSpace.Test/", "https://workspace.test"},
      {"https://user:pw@workspace.test/", "https://workspace.test"},
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"http://workspace.test:443/", "http://workspace.test:443"},
      {"app://localhost/index.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:a@b.test", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"https:///no-host", std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(web_origin_of(c.url), c.origin);
  }
}

TEST(PopupRule, Decision) {
  // The list restricts who may open a pop-up, not where it leads: the identity provider is not on
  // it and is still accepted as a target.
  const std::vector<std::string> allowed{"https://workspace.test"};
  struct Case {
    const char* name;
    PopupRequest request;
    PopupVerdict verdict;
  };
  // A request holds the opener's address, the target, the number of pop-ups already open and,
  // optionally, whether a link click caused it. The opener is judged before the link: a click from
  // another origin gives RefusedOpener, not RefusedLink. Openers must match in full, so another
  // port, plain http or a subdomain is refused.
  const Case cases[] = {
      {"same-origin pop-up", {"https://workspace.test/dashboard", "https://workspace.test/view/3", 0},
       PopupVerdict::Open},
      {"to an identity provider", {"https://workspace.test/login", "https://idp.example/authorize?x", 0},
       PopupVerdict::Open},
      {"opener on the default port spelled out", {"https://workspace.test:443/d", "https://workspace.test/v", 0},
       PopupVerdict::Open},
      {"opener of another origin", {"https://evil.test/", "https://workspace.test/v", 0},
       PopupVerdict::RefusedOpener},
      {"opener on another port", {"https://workspace.test:8443/", "https://workspace.test/v", 0},
       PopupVerdict::RefusedOpener},
      {"opener over plain http", {"http://workspace.test/", "https://workspace.test/v", 0},
       PopupVerdict::RefusedOpener},
      {"opener a subdomain", {"https://a.workspace.test/", "https://workspace.test/v", 0},
       PopupVerdict::RefusedOpener},
      {"opener the local app origin", {"app://localhost/index.html", "https://workspace.test/v", 0},
       PopupVerdict::RefusedOpener},
      {"opener unknown", {"", "https://workspace.test/v", 0}, PopupVerdict::RefusedOpener},
      {"blank window", {"https://workspace.test/", "about:blank", 0}, PopupVerdict::RefusedAddress},
      {"data address", {"https://workspace.test/", "data:text/html,hi", 0}, PopupVerdict::RefusedAddress},
      {"local app origin", {"https://workspace.test/", "app://localhost/index.html", 0},
       PopupVerdict::RefusedAddress},
      {"file", {"https://workspace.test/", "file:///etc/passwd", 0}, PopupVerdict::RefusedAddress},
      {"javascript", {"https://workspace.test/", "javascript:1", 0}, PopupVerdict::RefusedAddress},
      {"one below the limit", {"https://workspace.test/", "https://workspace.test/v", 2}, PopupVerdict::Open},
      {"at the limit", {"https://workspace.test/", "https://workspace.test/v", 3}, PopupVerdict::RefusedLimit},
      {"beyond the limit", {"https://workspace.test/", "https://workspace.test/v", 300},
       PopupVerdict::RefusedLimit},
      {"a link click", {"https://workspace.test/", "https://workspace.test/v", 0, true}, PopupVerdict::RefusedLink},
      {"a link click from another origin", {"https://evil.test/", "https://workspace.test/v", 0, true},
       PopupVerdict::RefusedOpener},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is 3 open pop-ups: a request with 2 open is granted and becomes the third, while
    // one with 3 open is refused.
    EXPECT_EQ(decide_popup(c.request, allowed, 3), c.verdict);
  }
  EXPECT_EQ(decide_popup({"https://workspace.test/", "https://workspace.test/v", 0}, {}, 3),
            PopupVerdict::RefusedOpener)
      << "no allowed origin: no pop-up at all";
}

TEST(PopupRule, WherePopupsMayGo) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // This rule is looser than the one for opening: about:blank and data addresses are refused as a
  // first target above but allowed here, as are blob addresses. The app scheme stays barred in any
  // letter case, and so do file, mailto and javascript addresses and an https address without a
  // host.
  const Case cases[] = {
      {"https://workspace.test/callback", true},
      {"https://idp.example/authorize", true},
      {"http://idp.example/", true},
      {"about:blank", true},
      {"data:text/html,<p>hi", true},
      {"blob:https://workspace.test/1234", true},
      {"app://localhost/index.html", false},
      {"APP://localhost/", false},
      {"file:///home/user/.ssh/id_rsa", false},
      {"mailto:a@b.test", false},
      {"javascript:alert(1)", false},
      {"https:///", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(popup_may_navigate(c.url), c.allowed);
  }
}

}  // namespace
}  // namespace zm
