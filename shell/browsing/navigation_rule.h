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

// A top-level navigation of a window's page, as the engine reports it.
struct TopNavigation {
  std::string committed_url;  // the page on display: the engine's committed address
  std::string target_url;     // where the navigation goes
  // The request's Referer header: the address of the document that started
  // the navigation (or only its origin), or empty when its referrer policy
  // sends none.
  std::string referrer;
  bool user_gesture = false;  // the engine says a user gesture started it
  bool redirect = false;      // the server redirected an accepted navigation
  bool history = false;       // back, forward or reload: the user's own
};

enum class TopNavigationVerdict { Allow, Refuse };

// Whether a page may replace the window's top-level document. Browsers let
// a cross-origin frame (or another window, such as a pop-up through
// window.opener) navigate the top document only with a user gesture. The
// engine's navigation action names neither the frame nor the window that
// started it, so the rule rests on what it does report: without a gesture,
// a navigation that leaves the top document's origin is allowed only when
// its referrer is of that origin, that is when the top document itself (or a
// frame of its own origin) started it. A document of another origin cannot
// send that referrer; a top document whose referrer policy sends none must
// navigate away with a gesture. Only navigations from an http(s) page to
// an http(s) address are judged: the engine's own documents, files and the
// local app origin keep the rules they have.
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
