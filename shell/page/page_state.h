#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "shell/page/navigation_rule.h"

namespace zm {

// Who started a navigation, as far as the shell's own process can tell.
enum class LoadStarter {
  Shell,  // the shell itself: the first load, a reload, Try Again, crash recovery, a stop
  User,   // the user's click or key, through the page (the engine's gesture and real input)
  Page,   // a page's script, a frame, a pop-up, a server's forward: nobody the user asked
};

// The engine's kind of navigation, as far as the rule cares.
enum class NavigationKind { Other, BackForward, Reload };

// One navigation decision the engine asks for. The engine does not say
// which frame navigates: every one is judged as if it were the main frame's,
// and the verdict is applied only once the main frame's own load shows it
// was.
struct NavigationAsk {
  std::string target;
  std::string referrer;  // the request's Referer header, or empty
  // The engine says a user gesture started it, and the program had real
  // input (for a redirect hop, recent input: the chain's gesture).
  bool gesture = false;
  NavigationKind kind = NavigationKind::Other;
  bool redirect = false;
  // A redirect hop of the main frame's load: the engine has already moved
  // the view's address to the hop's target when it asks.
  bool main_frame_hop = false;
  std::size_t popups_open = 0;  // pop-ups of this window, whose pages could reach it as its opener
};

// What to do with the main frame's response, or its failure.
enum class ResponseStep { Let, Refuse };
enum class FailureStep {
  Show,   // the shell's error page
  Quiet,  // a refused navigation ended: what is on display stays
};

// What to do once a document has committed.
struct KeepPage {};
struct GoBack {};                    // a refused engine document committed: back to the page it replaced
struct LoadAgain { std::string address; };  // the same, with no entry to go back to
using CommitStep = std::variant<KeepPage, GoBack, LoadAgain>;

// What the shell's process knows of one web view's page: what is on display
// (the committed address, the origin the navigation rule judges by, whether
// a frame of another origin is or was in it, whether it came back from the
// back/forward cache), what the main frame is loading and who started it,
// and where a reload goes. Every engine signal that bears on navigation
// passes through here, and "why was this navigation refused" has one
// answer: decide() below, with the rule it applies in navigation_rule.h.
// Pure and single-threaded; the web view's glue feeds it.
class PageState {
 public:
  // Navigation decisions waiting for their response (or their main-frame
  // start) are kept up to this many. A page that asks for more (a frame
  // flood) makes the state fail closed: a main-frame response whose
  // decision was dropped is refused, never let through.
  static constexpr std::size_t kMaxPending = 256;
  // Back/forward entries whose foreign-frame state is remembered.
  static constexpr std::size_t kMaxHistory = 64;

  // The shell is about to load `address` itself: a one-shot mark, used up
  // by the first navigation decision (or main-frame start) for that
  // address, and carried only along that navigation's own redirect hops.
  void shell_starts(const std::string& address);
  // The shell shows its own error page for `address`, as a load of it.
  void shell_shows_trouble(const std::string& address);

  // Judges a navigation decision and remembers it until its response.
  TopNavigationVerdict decide(const NavigationAsk& ask);
  // The main frame started a provisional load: the navigation decided last
  // is the one it loads (the engine starts it as soon as it is allowed).
  void main_load_started();
  ResponseStep main_response(const std::string& uri);
  // A frame's response: its decision was a frame's, never a top one.
  void frame_response(const std::string& uri);
  FailureStep main_load_failed(const std::string& uri);
  // A document committed in the main frame; `can_go_back` is the engine's
  // back/forward list's word.
  CommitStep committed(const std::string& uri, bool can_go_back);
  // A frame document started below the top one and reported its origin
  // (nothing when it could not be read).
  void frame_reported(const std::optional<std::string>& origin);

  // The committed address; empty before the first commit.
  const std::string& uri() const { return uri_; }
  // The address the navigation rule judges by (rule_address of the committed one).
  const std::string& rule_url() const { return rule_url_; }
  // Whether a frame of another origin is or was in the document on display.
  bool foreign_frame() const { return foreign_frame_; }
  bool from_history() const { return from_history_; }
  // The shell's error page is on display.
  bool trouble_shown() const { return !trouble_shown_.empty(); }
  // Where F5 and Try Again go: the failed address under the shell's error
  // page, else the committed one, else (nothing committed yet) the first
  // address the shell loaded.
  std::string reload_address() const;
  // Whether the shell's own reload should ask the engine to reload (the
  // engine's copy is the page) or load reload_address() afresh.
  bool reload_loads_afresh() const { return uri_.empty() || trouble_shown(); }

 private:
  struct Decision {
    std::string target;
    TopNavigationVerdict verdict = TopNavigationVerdict::Allow;
    LoadStarter starter = LoadStarter::Page;
    NavigationKind kind = NavigationKind::Other;
  };

  void remember(Decision decision);
  // The verdict the pending decisions give a main-frame load of `uri`: a
  // refusal stands unless the user or the shell asked for that address
  // after it; no decision at all is refused once decisions were dropped.
  TopNavigationVerdict pending_verdict(const std::string& uri) const;
  void forget_pending(const std::string& uri);

  std::string uri_;
  std::string rule_url_;
  bool foreign_frame_ = false;
  bool from_history_ = false;
  std::optional<std::string> shell_mark_;
  std::string first_address_;
  std::string trouble_loading_, trouble_shown_;
  std::deque<Decision> pending_;
  bool dropped_ = false;  // pending decisions were dropped since the last commit
  std::optional<Decision> last_decided_;
  // The main frame's load under way, from its start to its commit or failure.
  std::optional<Decision> main_load_;
  // Whether a frame of another origin was in each page left behind, for a
  // page the back/forward cache brings back (its frames do not report again).
  std::map<std::string, bool> history_frames_;
  std::deque<std::string> history_order_;
};

}  // namespace zm
