#pragma once

#include <set>
#include <string>

#include "shell/page/navigation_rule.h"

namespace zm {

// Whether a download may start, decided in the UI process from what the
// engine says (the gesture of the navigation that became the download, the
// origin of the page the window shows), never from what a page claims.
enum class DownloadDecision {
  Start,   // save it
  Hold,    // keep it waiting and ask the user whether the site may download several files
  Refuse,  // the user said no for this page: drop it
};

// What the user answered when asked.
enum class DownloadAnswer { Allow, Deny };

// The rule that keeps a page from filling the download folder on its own: a
// download that follows a user gesture starts, one per key or button the
// user pressed in the page (one click that makes a hundred hidden frames
// gets one download for it); one without a gesture starts once per page
// load, and further ones are held until the user answers. An allowed site stays allowed for the life of the window; a denied
// one is refused until the next page load. Downloads from the page's frames
// (also cross-origin ones) and from pop-ups count for the page the window
// shows: its origin is the one the user sees and answers for.
class DownloadGate {
 public:
  // A new page load committed in the window, at `origin` ("https://host:port").
  void page_committed(const std::string& origin);
  // The user pressed a key or a mouse button in the page, as the program
  // itself saw it.
  void user_input();
  // `user_gesture`: the engine's account of the navigation that became the
  // download.
  DownloadDecision decide(bool user_gesture);
  void answer(DownloadAnswer answer);
  // The origin a question is about: the page's.
  const std::string& origin() const { return origin_; }

 private:
  std::string origin_;
  std::set<std::string> allowed_;
  // Presses not yet used by a download, a few at most: quick clicks on
  // several links each get their download, old presses do not pile up.
  // They last until used or until the page goes, whatever the time.
  static constexpr unsigned kMaxPresses = 4;
  UserActivation presses_{kMaxPresses, std::chrono::milliseconds::zero()};
  bool used_free_download_ = false;
  bool denied_ = false;
};

}  // namespace zm
