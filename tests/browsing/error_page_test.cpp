/*
 * Checks the HTML that error_page_html builds when a page cannot be shown, along with the helpers
 * that choose its wording and decide whether a network change is worth another try. A test fills
 * an ErrorPageText with the trouble, the engine's message, the address and, where needed, a cause,
 * a proxy or certificate flags, then searches the finished page for exact fragments. The expected
 * strings are therefore tied to the markup, escaping and attribute spelling, and a change to any
 * of these in the page must be made here too.
 */
#include "shell/browsing/error_page.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace zm {
namespace {

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(ErrorPage, WordingAndWaysOnPerTrouble) {
  struct Case {
    const char* name;
    PageTrouble trouble;
    bool can_go_back;
    std::string home;
    const char* heading;
    const char* retry;  // nullptr: no retry button
    bool back;
    bool go_home;
  };
  // The retry label follows the trouble: "Reload" after a process ended, "Try Again" after a
  // failed load or an error status, and no button for an untrusted site with no certificate flags
  // given. Go Back depends on can_go_back, and the home button on having a home address that
  // differs from the failing one.
  const Case cases[] = {
      {"load failed, first page", PageTrouble::LoadFailed, false, "https://ws.test/dashboard",
       "This page could not be loaded", "Try Again", false, true},
      {"load failed with history", PageTrouble::LoadFailed, true, "https://ws.test/dashboard",
       "This page could not be loaded", "Try Again", true, true},
      {"untrusted: no retry, a way on", PageTrouble::Untrusted, true, "https://ws.test/dashboard",
       "This site&apos;s identity could not be verified", nullptr, true, true},
      {"process ended again", PageTrouble::ProcessEndedAgain, false, "https://ws.test/dashboard",
       "This page stopped again", "Reload", false, true},
      {"an error status with an empty body", PageTrouble::HttpError, true, "https://ws.test/dashboard",
       "The site sent an error instead of this page", "Try Again", true, true},
      {"no home address", PageTrouble::LoadFailed, false, "", "This page could not be loaded", "Try Again", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The braces fill ErrorPageText by position: trouble, message, address, can_go_back, home
    // address. Reordering its fields would change what these cases mean.
    const std::string html =
        error_page_html({c.trouble, "engine says no", "https://example.test/a", c.can_go_back, c.home});
    EXPECT_TRUE(contains(html, std::string("<h1>") + c.heading + "</h1>"));
    EXPECT_TRUE(contains(html, "engine says no"));
    EXPECT_TRUE(contains(html, "https://example.test/a"));
    // The two colours are matched as literal text, so a restyled page needs new values here.
    EXPECT_TRUE(contains(html, "background:#0e0f16"));
    EXPECT_TRUE(contains(html, "color:#e4e6f0"));
    // Buttons are looked up by the id constants from the header, so the page and these tests share
    // one spelling.
    const bool has_retry = contains(html, std::string("id=\"") + kRetryButtonId + "\"");
    EXPECT_EQ(has_retry, c.retry != nullptr);
    if (c.retry) {
      EXPECT_TRUE(contains(html, std::string(">") + c.retry + "</button>"));
      // The address travels in a data attribute and the click handler reads it from there, so the
      // handler is the same fixed text for every page and no address becomes part of script code.
      EXPECT_TRUE(contains(html, "data-address=\"https://example.test/a\""));
      EXPECT_TRUE(contains(html, "onclick=\"location.assign(this.dataset.address)\""));
    }
    EXPECT_EQ(contains(html, std::string("id=\"") + kBackButtonId + "\""), c.back);
    EXPECT_EQ(contains(html, ">Go Back</button>"), c.back);
    EXPECT_EQ(contains(html, std::string("id=\"") + kHomeButtonId + "\""), c.go_home);
    if (c.go_home) EXPECT_TRUE(contains(html, "data-address=\"" + c.home + "\""));
    // Exactly one button takes the focus: the retry, else the first way on.
    const size_t focus = html.find(" autofocus");
    if (c.retry || c.back || c.go_home) {
      // This has to stop the test: npos plus one wraps to zero, and the search below would start
      // again from the top of the page.
      ASSERT_NE(focus, std::string::npos);
      EXPECT_EQ(html.find(" autofocus", focus + 1), std::string::npos);
    }
  }
}

TEST(ErrorPage, AProxysAnswerNamesTheProxyAndWhomToAsk) {
  ErrorPageText text{PageTrouble::HttpError, "HTTP 403 Forbidden", "https://ws.test/dashboard"};
  // A proxy name on an HttpError changes who is blamed: the heading and sentence speak of the
  // proxy instead of the site. The angle brackets in the name show that it is escaped like other
  // text from outside.
  text.proxy = "proxy<x>.example:3128";
  const std::string html = error_page_html(text);
  EXPECT_TRUE(contains(html, "<h1>Your network&apos;s proxy server did not let this page through</h1>"));
  EXPECT_TRUE(contains(html, "The proxy server proxy&lt;x&gt;.example:3128 answered in place of the site."));
  EXPECT_TRUE(contains(html, "HTTP 403 Forbidden"));
  EXPECT_TRUE(contains(html, std::string("id=\"") + kRetryButtonId + "\"")) << "Try Again asks again";
  // With the proxy cleared, the same status is the site's own error again and gets the ordinary
  // heading.
  text.proxy.clear();
  EXPECT_TRUE(contains(error_page_html(text), "<h1>The site sent an error instead of this page</h1>"));
}

TEST(ErrorPage, WhatTheNetworkMayMend) {
  struct Case {
    const char* name;
    PageTrouble trouble;
    LoadCause cause;
    const char* proxy;
    bool mends;
  };
  // A failed load may mend, except where the secure connection or a client certificate was the
  // problem, since a change of network does not answer those. An error status counts as mendable
  // when a proxy sent it: the last two rows differ in the proxy alone, and their results are
  // opposite.
  const Case cases[] = {
      {"refused", PageTrouble::LoadFailed, LoadCause::Refused, "", true},
      {"unknown name", PageTrouble::LoadFailed, LoadCause::NameNotResolved, "", true},
      {"timed out", PageTrouble::LoadFailed, LoadCause::TimedOut, "", true},
      {"another failure", PageTrouble::LoadFailed, LoadCause::Other, "", true},
      {"no secure connection", PageTrouble::LoadFailed, LoadCause::Tls, "", false},
      {"no certificate given", PageTrouble::LoadFailed, LoadCause::CertificateRequired, "", false},
      {"the certificate not accepted", PageTrouble::LoadFailed, LoadCause::CertificateNotAccepted, "", false},
      {"a refused certificate", PageTrouble::Untrusted, LoadCause::Other, "", false},
      {"the page stopped again", PageTrouble::ProcessEndedAgain, LoadCause::Other, "", false},
      {"the site's own error", PageTrouble::HttpError, LoadCause::Other, "", false},
      {"the proxy's refusal", PageTrouble::HttpError, LoadCause::Other, "proxy.test:3128", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorPageText text{c.trouble, "", "https://ws.test/"};
    // Cause and proxy are set by name because they come after the fields filled in by the braces.
    text.cause = c.cause;
    text.proxy = c.proxy;
    EXPECT_EQ(network_may_mend(text), c.mends);
  }
}

TEST(ErrorPage, NoWayOnThatOnlyAsksForTheFailingAddressAgain) {
  struct Case {
    const char* name;
    PageTrouble trouble;
    const char* address;
    bool go_home;
  };
  const char* home = "https://ws.test/dashboard";
  // The home button is compared with the failing address, not with its site: /report on the same
  // host still offers the way home, while /dashboard itself does not.
  const Case cases[] = {
      {"the workspace itself failed", PageTrouble::LoadFailed, "https://ws.test/dashboard", false},
      {"another page of the workspace failed", PageTrouble::LoadFailed, "https://ws.test/report", true},
      // Even where it is the page's only way on: it could only fail again.
      {"the workspace's certificate was refused", PageTrouble::Untrusted, "https://ws.test/dashboard", false},
      {"another site's certificate was refused", PageTrouble::Untrusted, "https://other.test/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // can_go_back is false here, so leaving out the home button may leave a page with no button at
    // all, as for the refused workspace certificate.
    const std::string html = error_page_html({c.trouble, "no", c.address, false, home});
    EXPECT_EQ(contains(html, std::string("id=\"") + kHomeButtonId + "\""), c.go_home);
  }
}

TEST(ErrorPage, OnlyFourAndFiveHundredsAreErrors) {
  const struct {
    unsigned status;
    // Both edges of the range are covered: 399 is not an error and 400 is, 599 is and 600 is not.
    // A status of 0 is not an error either.
    bool error;
  } cases[] = {{0, false}, {200, false}, {204, false}, {304, false}, {399, false}, {400, true},
               {404, true}, {500, true}, {599, true}, {600, false}};
  for (const auto& c : cases) EXPECT_EQ(is_http_error(c.status), c.error) << c.status;
}

TEST(ErrorPage, CommonCausesGetTheirOwnSentenceAndKeepTheEnginesText) {
  const struct {
    LoadCause cause;
    const char* sentence;
  } cases[] = {
      {LoadCause::Refused, "The server refused the connection."},
      {LoadCause::NameNotResolved, "The server&apos;s name could not be found."},
      {LoadCause::TimedOut, "The server took too long to answer."},
      {LoadCause::Tls, "A secure connection to the server could not be set up."},
      {LoadCause::Offline, "This computer is not connected to a network."},
      {LoadCause::CertificateRequired, "The site asks for a certificate that identifies you, and none was given."},
      {LoadCause::CertificateNotAccepted, "the site may not accept it. Try again to choose another"},
      {LoadCause::Other, "Check the network connection, then try again."},
  };
  for (const auto& c : cases) {
    // The engine's message is the same in every row, so the sentence can come from nothing but the
    // cause. A timed-out row still shows "Connection refused" as its detail, since the engine's
    // text is passed on unchanged.
    ErrorPageText text{PageTrouble::LoadFailed, "Could not connect: Connection refused", "https://ws.test/a"};
    text.cause = c.cause;
    const std::string html = error_page_html(text);
    EXPECT_TRUE(contains(html, c.sentence)) << c.sentence;
    EXPECT_TRUE(contains(html, "<p class=\"detail\">Could not connect: Connection refused</p>")) << c.sentence;
  }
}

TEST(ErrorPage, AProxyThatCannotBeReachedIsNamedInsteadOfTheSite) {
  ErrorPageText text{PageTrouble::LoadFailed, "Could not connect to proxy server", "https://ws.test/dashboard"};
  // This cause needs the proxy's name beside it, as the sentence names the server that did not
  // answer.
  text.cause = LoadCause::ProxyUnreachable;
  text.proxy = "proxy.example:3128";
  const std::string html = error_page_html(text);
  EXPECT_TRUE(contains(html, "<h1>Your network&apos;s proxy server could not be reached</h1>"));
  EXPECT_TRUE(contains(html, "through the proxy server proxy.example:3128, which did not answer"));
  // The sentence for a refusing site must not appear as well, or the user would be sent to the
  // wrong party.
  EXPECT_FALSE(contains(html, "The server refused the connection"));
  EXPECT_TRUE(contains(html, std::string("id=\"") + kRetryButtonId + "\""));
  // An unreachable proxy counts as something a change of network can mend, just like an
  // unreachable site.
  EXPECT_TRUE(network_may_mend(text));
}

// Who can mend a refused certificate, and whether trying again can help.
TEST(ErrorPage, ARefusedCertificateSaysWhoMustAct) {
  struct Case {
    const char* name;
    unsigned flags;
    const char* says;
    bool retry;
  };
  // Retry is offered where the user's side can put things right: the clock or a missing authority.
  // A certificate for another site or a revoked one has to be mended by the site's owner, so retry
  // is left out. When flags are combined the clock advice wins, as in the expired and unknown
  // authority row.
  const Case cases[] = {
      {"expired: the clock first", G_TLS_CERTIFICATE_EXPIRED, "Check that the computer&apos;s date and clock are right",
       true},
      {"not yet valid", G_TLS_CERTIFICATE_NOT_ACTIVATED, "Check that the computer&apos;s date and clock are right",
       true},
      {"a wrong clock explains an unknown authority too", G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_UNKNOWN_CA,
       "Check that the computer&apos;s date and clock are right", true},
      {"unknown authority: who looks after the computer", G_TLS_CERTIFICATE_UNKNOWN_CA,
       "ask whoever looks after this computer to install it", true},
      {"another site's certificate: its owner", G_TLS_CERTIFICATE_BAD_IDENTITY,
       "The site&apos;s certificate belongs to another site", false},
      {"revoked: its owner", G_TLS_CERTIFICATE_REVOKED, "the site&apos;s owner has to fix its certificate", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags are used twice: worded here as the detail text, and set as raw bits on the next
    // line, from which the page picks its advice and the retry button.
    ErrorPageText text{PageTrouble::Untrusted, certificate_problems_text(c.flags), "https://ws.test/dashboard"};
    text.certificate_problems = c.flags;
    // Home is the failing address itself, so the page must not offer it, even for the rows without
    // a retry button.
    text.home_address = "https://ws.test/dashboard";
    const std::string html = error_page_html(text);
    EXPECT_TRUE(contains(html, c.says)) << html;
    EXPECT_EQ(contains(html, std::string("id=\"") + kRetryButtonId + "\""), c.retry);
    EXPECT_FALSE(contains(html, std::string("id=\"") + kHomeButtonId + "\""));
    // Never a way past the check, and never tried again without the user.
    EXPECT_FALSE(network_may_mend(text));
  }
}

TEST(ErrorPage, EngineTextAndAddressAreEscaped) {
  struct Case {
    const char* name;
    std::string message;
    std::string address;
    const char* escaped_message;
    const char* escaped_address;
  };
  // Each row gives the raw text and the escaped form expected of it. In the last row the stray
  // byte ff and the cut-off sequence c3 each become U+FFFD, written as the bytes ef bf bd. The
  // space after \xff and \xbd matters, because a hex escape would otherwise swallow the "b" of
  // "byte".
  const Case cases[] = {
      {"script tags", "<script>alert(1)</script>", "https://h.test/<img src=x onerror=alert(2)>",
       "&lt;script&gt;alert(1)&lt;/script&gt;", "https://h.test/&lt;img src=x onerror=alert(2)&gt;"},
      {"quotes and ampersands", "a \"b\" & 'c'", "https://h.test/?q=\"x\"&r='y'",
       "a &quot;b&quot; &amp; &apos;c&apos;", "https://h.test/?q=&quot;x&quot;&amp;r=&apos;y&apos;"},
      {"closing the paragraph", "</p><button onclick=x>", "mailto:a@b.test",
       "&lt;/p&gt;&lt;button onclick=x&gt;", "mailto:a@b.test"},
      {"invalid UTF-8 is replaced", std::string("bad \xff byte"), std::string("https://h.test/\xc3"),
       "bad \xef\xbf\xbd byte", "https://h.test/\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = error_page_html({PageTrouble::LoadFailed, c.message, c.address});
    EXPECT_TRUE(contains(html, std::string("<p class=\"detail\">") + c.escaped_message + "</p>")) << html;
    EXPECT_TRUE(contains(html, std::string("<p class=\"address\">") + c.escaped_address + "</p>")) << html;
    // The address is checked a second time inside an attribute, where an unescaped double quote
    // would end the value and let the rest become new attributes.
    EXPECT_TRUE(contains(html, std::string("data-address=\"") + c.escaped_address + "\"")) << html;
    // The only markup in the page is ours: one button, no script element.
    EXPECT_FALSE(contains(html, "<script"));
    EXPECT_FALSE(contains(html, "<img"));
    // The first and the last match are at the same place when there is one button. The row that
    // closes the paragraph tries to add a second through the message.
    EXPECT_EQ(html.find("<button"), html.rfind("<button"));
  }
}

TEST(ErrorPage, EmptyPartsAreLeftOut) {
  // Without an address there is nothing to reload, and without history or a home address no other
  // button either, so even the trouble that normally offers "Reload" has none.
  const std::string html = error_page_html({PageTrouble::ProcessEndedAgain, "", ""});
  EXPECT_FALSE(contains(html, "class=\"detail\""));
  EXPECT_FALSE(contains(html, "class=\"address\""));
  EXPECT_FALSE(contains(html, "<button")) << "nothing to reload without an address";
}

TEST(ErrorPage, CertificateProblems) {
  struct Case {
    const char* name;
    unsigned flags;
    const char* text;
  };
  // The problems are joined in the function's own order, separated by semicolons: expired is named
  // first in the flags, yet the text puts the wrong site before it. Bits it has no words for add
  // nothing, so 1 << 20 reads the same as no flags.
  const Case cases[] = {
      {"none named", 0, "The site's certificate was refused."},
      {"unknown authority", G_TLS_CERTIFICATE_UNKNOWN_CA,
       "The site's certificate was refused: it is not signed by a known authority."},
      {"two problems, in a fixed order", G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_BAD_IDENTITY,
       "The site's certificate was refused: it does not belong to this site; it has expired."},
      {"unknown bits only", 1u << 20, "The site's certificate was refused."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This is plain text with a bare apostrophe; escaping happens later, when error_page_html
    // places it in the page.
    EXPECT_EQ(certificate_problems_text(c.flags), c.text);
  }
}

}  // namespace
}  // namespace zm
