#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/gobject_ptr.h"

namespace zm {

// The downloads area along the bottom of a window: it takes its own room
// below the page (the page's viewport shrinks while it shows, nothing of the
// page is under it). A header with "Clear" (drops ended rows) and a close
// button; above the rows, a line for messages and the question whether a
// site may download several files; then one row per download with the file
// name, bytes done of the total and the time left, and once it ended "Open"
// and "Show in Folder", or the reason it failed and "Try Again". At most
// kVisibleRows rows are tall; the rest scroll, and a row that takes the focus
// scrolls into view.
//
// Every control is named for a screen reader with what it acts on ("Open
// report.pdf"), the progress bars too, and a download's end is announced.
// It knows nothing of downloads themselves; the tracker drives it and hears
// the user through Actions. Main thread only. Its widgets belong to GTK's
// widget tree; the bar destroys its own when it goes.
class DownloadBar {
 public:
  static constexpr int kVisibleRows = 3;

  struct Actions {
    std::function<void(int row)> cancel;  // the user stopped a download in progress
    std::function<void(int row)> open;    // "Open"
    std::function<void(int row)> reveal;  // "Show in Folder"
    std::function<void(int row)> retry;   // "Try Again" on a failed download
    std::function<void(int row)> remove;  // an ended row's remove button, or "Clear"
    std::function<void(bool allow)> answer;  // the question about several files
  };

  // Builds the area below the page, in the box that holds the web view's
  // overlay. Nothing when the view sits in no such box.
  static std::unique_ptr<DownloadBar> create(GtkWidget* web_view, Actions actions);
  ~DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  int add(const std::string& name);
  void rename(int row, const std::string& name);
  void progress(int row, double fraction, uint64_t done, std::optional<uint64_t> total,
                std::optional<std::chrono::seconds> left);
  void completed(int row, const std::string& name);
  // `reason` is the one line a person reads; `detail` the technical text
  // behind it, in the row's tooltip. `can_retry` offers "Try Again".
  void failed(int row, const std::string& reason, const std::string& detail, bool can_retry);
  void cancelled(int row);
  void remove(int row);
  size_t rows() const { return rows_.size(); }
  // A message for the whole area (an unusable download folder, a file manager
  // that could not be reached); replaces the previous one. Empty: none.
  void notice(const std::string& message, const std::string& detail = {});
  // Asks whether `site` may download several files; `held` are waiting.
  void ask_several(const std::string& site, size_t held);
  void drop_question();
  // Shows the area again after the user closed it, when it has something to show.
  void reopen();
  bool is_shown() const;

 private:
  struct Row {
    GtkWidget* box = nullptr;
    GtkWidget* name = nullptr;
    GtkWidget* status = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* retry = nullptr;
    GtkWidget* open = nullptr;
    GtkWidget* reveal = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* remove = nullptr;
    std::string file;
    bool ended = false;
    bool unknown_size = false;  // the server sent no length: the bar pulses
  };
  static constexpr guint kPulseMs = 120;

  explicit DownloadBar(Actions actions) : actions_(std::move(actions)) {}
  void build(GtkWidget* web_view);
  void name_controls(Row& row);
  void announce(const std::string& text);
  void show_or_hide();
  void start_pulse();
  void clear_ended();
  GtkWidget* row_button(Row& row, const char* label, const char* icon, int id, int action);
  static void on_row_button(GtkButton* button, gpointer target);

  Actions actions_;
  GtkWidget* root_ = nullptr;
  GRef<GtkWidget> root_ref_;  // keeps `root_` readable until this object goes
  GtkWidget* clear_ = nullptr;
  GtkWidget* notice_ = nullptr;
  GtkWidget* question_ = nullptr;
  GtkWidget* question_text_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* rows_box_ = nullptr;
  std::map<int, Row> rows_;
  int next_row_ = 1;
  bool closed_by_user_ = false;
  guint pulse_timer_ = 0;  // pulses the rows of unknown size while any runs
};

}  // namespace zm
