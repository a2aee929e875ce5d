#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "shell/downloads/download_bar.h"
#include "base/gobject_ptr.h"
#include "base/result.h"

namespace zm {

// Takes over every download of one web view: where it is saved, how it is
// named, and showing it to the user in the window's download bar. A download
// is written to a hidden partial file in the user's download folder and moved
// to its final, never-overwriting name only when it is complete; a failed or
// cancelled one leaves nothing behind.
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
  static constexpr size_t kMaxRows = 8;

  static void attach(WebKitWebView* view, WebKitWebContext* context);

 private:
  struct Download {
    GRef<WebKitDownload> download;
    int row = 0;
    std::string name;     // the sanitised suggestion, shown until it is saved
    std::string folder;
    std::string partial;  // empty until a destination was chosen
    std::string saved;    // the final path once complete
    size_t name_max = 0;
    int shown_percent = -1;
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
  void hand_to_desktop(int row, Result<void> (*action)(const std::string&));
  size_t active() const;

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer self);
  static void on_received_data(WebKitDownload* download, guint64, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  WebKitWebView* view_;  // not owned: the tracker goes with it
  GRef<WebKitWebContext> context_;
  std::unique_ptr<DownloadBar> bar_;  // made when the first download starts
  std::map<WebKitDownload*, Download> downloads_;
  bool view_gone_ = false;
  // Lets a worker's late answer find out that the tracker is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zm
