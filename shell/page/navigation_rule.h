#pragma once

#include <chrono>
#include <string>

namespace zm {

// How the shell treats an address by its scheme when a page navigates to it.
enum class SchemeClass {
  Web,       // http, https
  Engine,    // the engine's own documents and script: about, data, blob, javascript
  Local,     // files and the program's local app origin: their rules stand as they are
  External,  // every other scheme (mailto, tel, sms, ...): the desktop's business
};

SchemeClass classify_scheme(const std::string& url);

// The address a top document counts as for the navigation rule: its own
// committed address, except that an engine document (about:blank, data:,
// blob:) keeps the address of the document it replaced, so that a page
// cannot step out of the rule through a blank page and on from there.
std::string rule_address(const std::string& committed_url, const std::string& replaced_rule_address);

// A top-level navigation of a window's page, as the engine reports it. A
// redirect is judged as the navigation that started the chain: the engine
// keeps that one's referrer on every hop, and the gesture is the chain's.
struct TopNavigation {
  std::string rule_url;    // the page on display, as rule_address gives it
  std::string target_url;  // where the navigation (or this hop of it) goes
  // The request's Referer header: the address of the document that started
  // the navigation (or only its origin), or empty when its referrer policy
  // sends none.
  std::string referrer;
  bool user_gesture = false;  // the engine says a user gesture started it, and the program had real input
  bool history = false;       // back, forward or reload: the user's own
  bool shell_load = false;    // part of a load the shell itself started
  // Nothing but the top document itself (or a frame of its own origin)
  // can have started it: no frame of another origin has started in the top
  // document since it committed, and no pop-up is open.
  bool top_alone = false;
};

enum class TopNavigationVerdict { Allow, Refuse };

// Whether a page may replace the window's top-level document. Browsers let
// a cross-origin frame (or another window, such as a pop-up through
// window.opener) navigate the top document only with a user gesture. The
// engine's navigation action names neither the frame nor the window that
// started it, so the rule rests on what the shell's process knows: without a
// gesture, a navigation of the top document (to its own origin or another:
// a forwarding page of its own origin would carry it anywhere) is allowed
// when the top document is alone (nothing of another origin could have
// started it), or when its referrer is of that origin, that is when the top
// document itself (or a frame of its own origin) started it: a document of
// another origin cannot send that referrer. Only a web page's navigations
// are judged, to web addresses and to the engine's documents (about:blank,
// data:, blob:); files and the local app origin keep the
// rules they have.
TopNavigationVerdict decide_top_navigation(const TopNavigation& navigation);

// The transient activation a real input event (a button press or a key
// press the window received from the display system) gives its page, as the
// engine's own user-gesture token: it lasts a second and can be used up.
class UserActivation {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLifetime{1000};

  // One unspent activation at a time, usable for kLifetime after the input.
  UserActivation() = default;
  // Up to `capacity` unspent inputs (more are not kept), usable until the
  // latest is `lifetime` old; a zero `lifetime` keeps them until spent or
  // cleared.
  UserActivation(unsigned capacity, std::chrono::milliseconds lifetime)
      : capacity_(capacity), lifetime_(lifetime) {}

  void note_input(Clock::time_point now);
  bool active(Clock::time_point now) const;
  // True while active, and spends one input.
  bool consume(Clock::time_point now);
  // Forgets every unspent input.
  void clear() { unspent_ = 0; }
  // Whether there was input less than `window` before `now`, spent or not.
  bool input_within(Clock::time_point now, std::chrono::milliseconds window) const {
    return last_input_ != Clock::time_point{} && now >= last_input_ && now - last_input_ < window;
  }

 private:
  unsigned capacity_ = 1;
  std::chrono::milliseconds lifetime_ = kLifetime;
  Clock::time_point last_input_{};
  unsigned unspent_ = 0;
};

// A page's window.print(): only while the page's window holds an unspent
// activation, and never while a print dialog of that window is up. The
// user's own Ctrl+P needs no activation.
enum class PrintRequest { Page, Keyboard };
bool may_print(PrintRequest request, bool dialog_open, UserActivation& activation, UserActivation::Clock::time_point now);

}  // namespace zm
