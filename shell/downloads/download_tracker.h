#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/downloads/download_bar.h"
#include "shell/downloads/download_gate.h"
#include "shell/downloads/download_progress.h"
#include "base/gobject_ptr.h"
#include "base/result.h"

namespace zm {

// Takes over every download of one web view: where it is saved, how it is
// named, and showing it to the user in the window's download bar. A download
// is written to a hidden partial file in the user's download folder and moved
// to its final, never-overwriting name only when it is complete; a failed or
// cancelled one leaves nothing behind.
//
// A download without a user gesture in the page is let through once per page
// load (DownloadGate); further ones are held, not saved, until the user
// answers the bar's question, and then requested again. A close request
// while downloads run asks the user first (a dialog of the window): cancel
// them and close, or keep the window open, which then stays open with the
// downloads running until the user closes it again.
//
// The tracker lives as long as its web view: attach() ties it to the view's
// destruction, which cancels what is still running and removes the partial
// files. Main thread only.
class DownloadTracker {
 public:
  // At most this many downloads of one window run at once; a page that starts
  // more has the extra ones refused with a message in the bar.
  static constexpr size_t kMaxActive = 8;
  // Ended rows are dropped, oldest first, to keep the bar at most this tall.
  static constexpr size_t kMaxRows = 100;
  // Held downloads beyond this many are dropped: a page cannot queue up work.
  static constexpr size_t kMaxHeld = 50;

  static void attach(WebKitWebView* view, WebKitWebContext* context);

 private:
  struct Download {
    GRef<WebKitDownload> download;
    int row = 0;
    std::string name;     // the sanitised suggestion, shown until it is saved
    std::string folder;
    std::string partial;  // empty until a destination was chosen
    std::string saved;    // the final path once complete
    std::string expected; // the final name it will most likely get, shown meanwhile
    std::string uri;      // what was requested, for "Try Again"
    size_t name_max = 0;
    int shown_percent = -1;
    TransferEstimate estimate;
    bool failed = false;
    bool ended = false;
  };

  explicit DownloadTracker(WebKitWebView* view) : view_(view) {}
  ~DownloadTracker();

  DownloadBar* bar();
  Download* find(WebKitDownload* download);
  Download* find_row(int row);
  void start(WebKitDownload* download);
  bool decide_destination(WebKitDownload* download, const char* suggested);
  void received(WebKitDownload* download);
  void failed(WebKitDownload* download, const GError* error);
  void finished(WebKitDownload* download);
  void forget_ended_rows();
  void refuse(WebKitDownload* download, const std::string& message);
  void view_destroyed();
  void hand_to_desktop(int row, Result<void> (*action)(const std::string&), const char* failure);
  size_t active() const;
  bool had_gesture(WebKitDownload* download);
  void hold(WebKitDownload* download);
  void answer(bool allow);
  void start_requested();
  void remove_row(int row);
  bool reserved_by_other(const Download& self, const std::string& name) const;
  void watch_window();
  void page_committed(const std::string& uri);
  bool confirm_close();
  void cancel_all();

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer self);
  static void on_received_data(WebKitDownload* download, guint64, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  WebKitWebView* view_;  // not owned: the tracker goes with it
  GRef<WebKitWebContext> context_;
  std::unique_ptr<DownloadBar> bar_;  // made when the first download starts
  std::map<WebKitDownload*, Download> downloads_;
  DownloadGate gate_;
  unsigned commit_token_ = 0;  // its listener of the view's committed page
  // Addresses the page navigated to lately, with whether the engine saw a
  // user gesture for the navigation: a download that one becomes inherits it.
  struct Navigation {
    std::string uri;
    bool gesture;
  };
  std::deque<Navigation> navigations_;
  // Addresses the user asked to download ("Try Again", held ones allowed),
  // started as places become free, and those started but not yet reported
  // by the engine.
  std::deque<std::string> requested_;
  std::vector<GRef<WebKitDownload>> starting_;
  std::vector<std::string> held_;
  GtkWidget* window_ = nullptr;  // the toplevel whose close requests are watched
  unsigned close_veto_ = 0;  // this tracker's say in that window's close
  GtkWidget* dialog_ = nullptr;  // the question about running downloads, while it shows
  bool close_confirmed_ = false;
  bool view_gone_ = false;
  // Lets a worker's late answer find out that the tracker is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zm
