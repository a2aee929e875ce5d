/*
 * Checks what the shell tells the user about the site a web view shows: the host text, whether the
 * connection counts as secure, whether the page lies outside the workspace, the canvas colour and
 * the window title. The functions under test take plain strings, numbers and flags, so each test
 * is a table with a loop. Several rows hold hostile input, such as look-alike letters, user names
 * posing as hosts and titles that imitate the workspace.
 */
#include "shell/browsing/site_identity.h"

#include <gtest/gtest.h>

#include <string>

namespace zm {
namespace {

TEST(SiteIdentity, ShownHostAndSecurity) {
  struct Case {
    const char* name;
    const char* url;
    bool tls_valid;
    const char* shown;  // nullptr: no identity
    SiteSecurity security;
  };
  // Secure needs both the https scheme and tls_valid; plain http with tls_valid set is still
  // NotSecure. The port appears when it differs from the scheme's default, so :443 disappears from
  // an https address while :47999 stays.
  const Case cases[] = {
      {"https with a good certificate", "https://idp.example/login?x=1", true, "idp.example", SiteSecurity::Secure},
      {"https the engine found fault with", "https://idp.example/", false, "idp.example", SiteSecurity::NotSecure},
      {"plain http is never secure", "http://idp.example/", true, "idp.example", SiteSecurity::NotSecure},
      {"a port other than the default", "https://127.0.0.1:47999/phish", true, "127.0.0.1:47999",
       SiteSecurity::Secure},
      {"the default port spelled out", "https://idp.example:443/", true, "idp.example", SiteSecurity::Secure},
      {"user name and password are not shown", "https://workspace.test@evil.test/", true, "evil.test",
       SiteSecurity::Secure},
      {"IPv6 literal", "https://[::1]:8443/", true, "[::1]:8443", SiteSecurity::Secure},
      {"a readable international name", "https://xn--bcher-kva.example/", true, "bücher.example",
       SiteSecurity::Secure},
      {"Cyrillic posing as Latin stays punycode", "https://xn--pple-43d.com/", true, "xn--pple-43d.com",
       SiteSecurity::Secure},
      {"Japanese scripts written together", "https://xn--eckwd4c7c.xn--zckzah/", true, "ドメイン.テスト",
       SiteSecurity::Secure},
      {"not on the web", "app://localhost/index.html", true, nullptr, SiteSecurity::NotSecure},
      {"about:blank", "about:blank", true, nullptr, SiteSecurity::NotSecure},
      {"data", "data:text/html,hi", true, nullptr, SiteSecurity::NotSecure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto identity = site_identity(c.url, c.tls_valid);
    // A null host means that no identity may come back at all, which is stronger than an empty
    // one. The security column of such a row is not compared.
    if (!c.shown) {
      EXPECT_FALSE(identity.has_value());
      continue;
    }
    // A missing identity has to end the test here, since the next lines dereference it.
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->shown, c.shown);
    EXPECT_EQ(identity->security, c.security);
  }
}

TEST(SiteIdentity, DisplayHostMixedScripts) {
  struct Case {
    const char* name;
    const char* ascii;
    const char* shown;
  };
  // A name that cannot be shown without risk of confusion comes back in its ASCII form. A wholly
  // Cyrillic label is decoded under a Cyrillic top-level domain but stays punycode under com,
  // where it could pass for a Latin name. An undecodable label is returned as it came rather than
  // dropped.
  const Case cases[] = {
      {"plain ASCII", "workspace.test", "workspace.test"},
      {"Latin with diacritics", "xn--caf-dma.example", "café.example"},
      {"Greek omicron in a Latin name", "xn--gogle-rce.com", "xn--gogle-rce.com"},
      {"a Cyrillic name under a Latin domain", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
      {"Cyrillic throughout", "xn--d1acpjx3f.xn--p1ai", "яндекс.рф"},
      {"label that is not valid punycode", "xn--zz.example", "xn--zz.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_host(c.ascii), c.shown);
  }
}

TEST(SiteIdentity, OutsideWorkspace) {
  const std::string workspace = "https://workspace.test";
  struct Case {
    const char* url;
    bool outside;
  };
  // The comparison is by origin: scheme, host and port. Host case and a spelled-out default port
  // make no difference, but a subdomain, another port or http counts as outside. Addresses that
  // are not on the web, and the empty one, are not outside.
  const Case cases[] = {
      {"https://workspace.test/dashboard", false},
      {"https://WORKSPACE.test:443/x", false},
      {"https://workspace.test:8443/", true},
      {"http://workspace.test/", true},
      {"https://evil.test/", true},
      {"https://sub.workspace.test/", true},
      {"app://localhost/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(outside_workspace(c.url, workspace), c.outside);
  }
}

TEST(SiteIdentity, LightCanvas) {
  struct Case {
    const char* name;
    bool other_site;
    unsigned status;
    bool shells_own;
    bool light;
  };
  // The shell's own pages keep the dark canvas whatever the site or status. Otherwise another site
  // gets the light one, and so does a workspace answer with an error status such as 401 or 502.
  // Status 0, when no answer has come yet, must not count as an error.
  const Case cases[] = {
      {"the workspace's page", false, 200, false, false},
      {"another site's page", true, 200, false, true},
      {"the workspace's answer after a cancelled sign-in", false, 401, false, true},
      {"the workspace's server error page", false, 502, false, true},
      {"a redirect's target, no status yet", false, 0, false, false},
      {"the shell's error page for another site", true, 0, true, false},
      {"the shell's error page for the workspace", false, 500, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(wants_light_canvas(c.other_site, c.status, c.shells_own), c.light) << c.name;
}

TEST(SiteIdentity, ForeignWindowTitle) {
  struct Case {
    const char* name;
    std::string page_title;
    const char* title;
  };
  // The site comes first, so text chosen by the page can follow it but not replace it.
  const Case cases[] = {
      {"site then page title", "Sign in", "idp.example — Sign in"},
      {"a title imitating the workspace cannot end the title",
       "Dashboard — workspace.example", "idp.example — Dashboard — workspace.example"},
      {"no title: the site alone", "", "idp.example"},
      {"only spaces: the site alone", "  \t ", "idp.example"},
      {"runs of space fold", "  Sign \n in  ", "idp.example — Sign in"},
      {"a right-to-left override is dropped", "Sign in\u202e elpmaxe", "idp.example — Sign in elpmaxe"},
      {"a long title is cut, the site stays", std::string(200, 'x'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = foreign_window_title(c.page_title, "idp.example");
    // A null title stands for the cut form, which is awkward to write in the table: of 200
    // characters the first 80 remain, followed by an ellipsis, and the site prefix is not counted
    // in the 80.
    if (c.title) EXPECT_EQ(title, c.title);
    else EXPECT_EQ(title, "idp.example — " + std::string(80, 'x') + "…");
  }
}

}  // namespace
}  // namespace zm
