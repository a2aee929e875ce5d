/*
 * Drives PageState with the event sequences a web view would report and checks what it lets
 * through. A main-frame load runs through decide(), main_load_started(), main_response() and
 * committed() or main_load_failed(), in that order. The verdict from decide() is remembered and
 * enforced at the later steps, so the response, failure and commit of a refused load are handled
 * differently. Frame reports, the shell's marks and the history feed the same state, and most
 * tests start from a committed workspace page with a foreign frame in it.
 */
#include "shell/page/page_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

namespace zm {
namespace {

constexpr const char* kHome = "https://workspace.test/dashboard";
constexpr const char* kEvil = "https://evil.test/phish";

// The defaults describe the least trustworthy case: no referrer, no gesture, no special kind.
NavigationAsk ask(std::string target, std::string referrer = "", bool gesture = false,
                  NavigationKind kind = NavigationKind::Other) {
  NavigationAsk a;
  a.target = std::move(target);
  a.referrer = std::move(referrer);
  a.gesture = gesture;
  a.kind = kind;
  return a;
}

// A redirect step. It carries no referrer or gesture of its own, so its outcome has to come from
// the navigation it continues; main_frame says whether that is the main frame's.
NavigationAsk hop(std::string target, bool main_frame = true) {
  NavigationAsk a = ask(std::move(target));
  a.redirect = true;
  a.main_frame_hop = main_frame;
  return a;
}

// A main-frame navigation from its decision to its commit.
void navigate(PageState& s, const NavigationAsk& a) {
  s.decide(a);
  s.main_load_started();
  // Setup must be let through; otherwise the scenario would go on from a page that was never
  // shown.
  ASSERT_EQ(s.main_response(a.target), ResponseStep::Let) << a.target;
  s.committed(a.target, true);
}

// The workspace page, loaded by the shell, with a frame of another site in it.
PageState framed_dashboard() {
  PageState s;
  // Without this mark the first load would not be known as the shell's. The frame is reported only
  // after the commit, since a commit drops the frames of the document before it.
  s.shell_starts(kHome);
  navigate(s, ask(kHome));
  s.frame_reported("https://evil.test");
  return s;
}

// A page's top navigation: its decision, the main frame's start, its response.
ResponseStep top_navigation(PageState& s, const NavigationAsk& a) {
  s.decide(a);
  s.main_load_started();
  return s.main_response(a.target);
}

// Each case plays its events on a fresh framed dashboard and returns the answer to the last main
// response, the point at which the page would be replaced.
TEST(PageState, WhoMayReplaceThePage) {
  struct Case {
    const char* name;
    std::function<ResponseStep(PageState&)> run;
    ResponseStep expected;
  };
  using R = ResponseStep;
  const Case cases[] = {
      {"a foreign frame without a gesture", [](PageState& s) { return top_navigation(s, ask(kEvil, "https://evil.test/")); },
       R::Refuse},
      {"the user's click in the frame", [](PageState& s) { return top_navigation(s, ask(kEvil, "https://evil.test/", true)); },
       R::Let},
      {"the page's own script", [](PageState& s) { return top_navigation(s, ask(kEvil, "https://workspace.test/")); },
       R::Let},
      {"a frame sends the top to a forwarding page of the workspace",
       [](PageState& s) { return top_navigation(s, ask("https://workspace.test/forward", "https://evil.test/")); },
       R::Refuse},
      {"a refused navigation redirected by the workspace",
       [](PageState& s) {
         s.decide(ask("https://workspace.test/redir", "https://evil.test/"));
         s.main_load_started();
         // The hop on its own gives no hint of a foreign origin; the refusal is inherited from the
         // navigation that started the chain.
         s.decide(hop(kEvil));
         return s.main_response(kEvil);
       },
       R::Refuse},
      {"a frame flood while a refused navigation waits",
       [](PageState& s) {
         s.decide(ask(kEvil, "https://evil.test/"));
         for (int i = 0; i < 40; ++i) {
           const std::string frame = "https://evil.test/frame" + std::to_string(i);
           s.decide(ask(frame, "https://evil.test/"));
           // Each frame load is answered at once, so 40 of them must not push out the refused top
           // navigation that is still waiting.
           s.frame_response(frame);
         }
         s.main_load_started();
         return s.main_response(kEvil);
       },
       R::Refuse},
      {"a flood that outnumbers what is kept fails closed",
       [](PageState& s) {
         s.decide(ask(kEvil, "https://evil.test/"));
         s.main_load_started();
         // Twice as many unanswered decisions as are kept, so the record of the refusal may be
         // gone by the time the response arrives. An address without a record must be refused.
         for (std::size_t i = 0; i < 2 * PageState::kMaxPending; ++i)
           s.decide(ask("data:text/html," + std::to_string(i)));
         return s.main_response(kEvil);
       },
       R::Refuse},
      {"a frame's response to the same address does not clear a top navigation",
       [](PageState& s) {
         s.decide(ask(kEvil, "https://evil.test/"));  // the frame's own
         s.decide(ask(kEvil, "https://evil.test/"));  // the top's
         // Two equal decisions are pending and the frame's response settles just one, so the
         // refusal for the top is still there when its response comes.
         s.frame_response(kEvil);
         s.main_load_started();
         return s.main_response(kEvil);
       },
       R::Refuse},
      {"the user's click on an address a frame loaded before",
       [](PageState& s) {
         // A refused decision for the same address is still pending when the click arrives; the
         // older entry must not decide the newer, permitted navigation.
         s.decide(ask("https://workspace.test/report", "https://evil.test/"));  // a frame, not answered yet
         return top_navigation(s, ask("https://workspace.test/report", kHome, true));
       },
       R::Let},
      {"a frame hammers the top while the user's reload waits",
       [](PageState& s) {
         s.shell_starts(kHome);
         s.decide(ask(kHome, "", false, NavigationKind::Reload));
         s.main_load_started();
         // The pending mark belongs to the reload of kHome and must not cover another target.
         return top_navigation(s, ask(kEvil, "https://evil.test/"));
       },
       R::Refuse},
      {"the shell's mark is used once",
       [](PageState& s) {
         s.shell_starts(kEvil);
         // This ask uses the mark up, so the second one to the same address is judged by its
         // foreign referrer.
         s.decide(ask(kEvil));
         return top_navigation(s, ask(kEvil, "https://evil.test/"));
       },
       R::Refuse},
      {"a hop of the shell's reload",
       [](PageState& s) {
         s.shell_starts(kHome);
         s.decide(ask(kHome, "", false, NavigationKind::Reload));
         s.main_load_started();
         s.decide(hop("https://idp.test/login"));
         return s.main_response("https://idp.test/login");
       },
       R::Let},
      {"a frame's redirect during the shell's load is no hop of it",
       [](PageState& s) {
         s.shell_starts(kHome);
         s.decide(ask(kHome, "", false, NavigationKind::Reload));
         s.main_load_started();
         // false marks the redirect as a frame's. If it were taken for a hop of the reload, it
         // would inherit the shell's permission and kEvil would be let through.
         s.decide(hop(kEvil, false));
         return s.main_response(kEvil);
       },
       R::Refuse},
      {"a pop-up is open and the page has no frame",
       [](PageState& s) {
         // The framed page passed in is replaced by one without frames, so the open pop-up is the
         // only other party that could have sent the ask without a referrer.
         PageState alone;
         alone.shell_starts(kHome);
         navigate(alone, ask(kHome));
         NavigationAsk a = ask(kEvil);
         a.popups_open = 1;
         s = alone;
         return top_navigation(s, a);
       },
       R::Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageState s = framed_dashboard();
    EXPECT_EQ(c.run(s), c.expected);
  }
}

TEST(PageState, ARefusedNavigationNeverChangesWhatIsShown) {
  {
    SCOPED_TRACE("its load fails: no error page");
    PageState s = framed_dashboard();
    s.decide(ask(kEvil, "https://evil.test/"));
    s.main_load_started();
    // The workspace page is still shown, so an error page would itself replace it on behalf of the
    // refused navigation.
    EXPECT_EQ(s.main_load_failed(kEvil), FailureStep::Quiet);
    EXPECT_EQ(s.uri(), kHome);
  }
  {
    SCOPED_TRACE("the shell's own load fails: the error page");
    PageState s;
    s.shell_starts(kHome);
    s.decide(ask(kHome));
    s.main_load_started();
    EXPECT_EQ(s.main_load_failed(kHome), FailureStep::Show);
  }
  {
    SCOPED_TRACE("a blank page with an entry to go back to");
    PageState s = framed_dashboard();
    s.decide(ask("about:blank", "https://evil.test/"));
    s.main_load_started();
    // A blank document can commit without being stopped at the response, so the repair happens at
    // commit. The second argument says whether there is an entry to go back to.
    EXPECT_TRUE(std::holds_alternative<GoBack>(s.committed("about:blank", true)));
    EXPECT_EQ(s.rule_url(), kHome) << "the blank page keeps the origin it replaced";
  }
  {
    SCOPED_TRACE("a blank page that replaced the only entry");
    PageState s = framed_dashboard();
    s.decide(ask("about:blank"));
    s.main_load_started();
    const CommitStep step = s.committed("about:blank", false);
    ASSERT_TRUE(std::holds_alternative<LoadAgain>(step));
    // With no entry to go back to, the page that was lost is loaded again by its address.
    EXPECT_EQ(std::get<LoadAgain>(step).address, kHome);
    EXPECT_EQ(s.decide(ask(kHome)), TopNavigationVerdict::Allow) << "the shell's load of it";
  }
  {
    SCOPED_TRACE("the shell stops a kept view");
    PageState s = framed_dashboard();
    s.shell_starts("about:blank");
    EXPECT_EQ(s.decide(ask("about:blank")), TopNavigationVerdict::Allow);
    s.main_load_started();
    // The same commit as in the blocks above, except that the shell asked for it, so the blank
    // page stays.
    EXPECT_TRUE(std::holds_alternative<KeepPage>(s.committed("about:blank", true)));
  }
}

// What was learned of a page's frames is kept with its history entry. Each case leaves the page,
// comes back to it and then asks for a navigation without a referrer, which is allowed only if the
// page is known to have been alone.
TEST(PageState, BackForwardCacheKeepsWhatWasKnownOfFrames) {
  struct Case {
    const char* name;
    bool framed;
    const char* back_to;
    TopNavigationVerdict verdict;  // of a gesture-less navigation without a referrer, once back
  };
  // The unknown page is treated like the framed one: lacking a record, it must not pass as alone.
  const Case cases[] = {
      {"a page that had a foreign frame", true, kHome, TopNavigationVerdict::Refuse},
      {"a page that was alone", false, kHome, TopNavigationVerdict::Allow},
      {"a page nothing is known of", false, "https://workspace.test/never-seen", TopNavigationVerdict::Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageState s;
    s.shell_starts(kHome);
    navigate(s, ask(kHome));
    if (c.framed) s.frame_reported("https://evil.test");
    navigate(s, ask("https://workspace.test/other", kHome, true));
    // The new document starts without the old one's frames.
    EXPECT_FALSE(s.foreign_frame());
    // Restored from the cache: no response, and its frames do not report.
    s.decide(ask(c.back_to, "", false, NavigationKind::BackForward));
    s.main_load_started();
    s.committed(c.back_to, true);
    EXPECT_TRUE(s.from_history());
    EXPECT_EQ(s.decide(ask("https://idp.test/")), c.verdict);
  }
}

TEST(PageState, FramesAndReloadAddress) {
  PageState s;
  EXPECT_EQ(s.reload_address(), "");
  s.shell_starts(kHome);
  // The address comes from shell_starts() alone, as nothing has been decided or committed yet.
  EXPECT_EQ(s.reload_address(), kHome) << "nothing committed: the first address";
  EXPECT_TRUE(s.reload_loads_afresh());
  s.decide(ask(kHome));
  s.main_load_started();
  EXPECT_EQ(s.main_load_failed(kHome), FailureStep::Show);
  // The error page commits under the address that failed, so this call is what lets committed()
  // tell it from the real page.
  s.shell_shows_trouble(kHome);
  s.main_load_started();
  s.committed(kHome, false);
  EXPECT_TRUE(s.trouble_shown());
  EXPECT_EQ(s.reload_address(), kHome);
  EXPECT_TRUE(s.reload_loads_afresh()) << "not the engine's copy of the error page";
  // A real commit of the same address ends the trouble state, and an ordinary reload is enough
  // again.
  navigate(s, ask(kHome, kHome, true));
  EXPECT_FALSE(s.trouble_shown());
  EXPECT_FALSE(s.reload_loads_afresh());

  s.frame_reported("https://workspace.test");
  EXPECT_FALSE(s.foreign_frame()) << "a frame of the page's own origin";
  s.frame_reported(std::nullopt);
  EXPECT_TRUE(s.foreign_frame()) << "an unreadable report counts as another origin's";
  navigate(s, ask("https://workspace.test/next", kHome));
  EXPECT_FALSE(s.foreign_frame()) << "the frames went with their document";
  // Opaque origins, such as that of a sandboxed frame, serialise to the string "null"; it equals
  // no page's origin and so counts as foreign.
  s.frame_reported("null");
  EXPECT_TRUE(s.foreign_frame());
}

}  // namespace
}  // namespace zm
