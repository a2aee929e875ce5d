#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zm {

// The strip along the bottom of a window that shows its downloads: one row
// per download with the file name and progress, then "Open" and "Show in
// folder" once it is saved, or why it failed. It knows nothing of downloads
// themselves; the tracker drives it and hears the user's clicks through
// Actions. Main thread only. The widgets belong to GTK's widget tree; the bar
// destroys its own when it goes.
class DownloadBar {
 public:
  struct Actions {
    std::function<void(int row)> cancel;   // the user stopped a download in progress
    std::function<void(int row)> open;     // "Open"
    std::function<void(int row)> reveal;   // "Show in folder"
    std::function<void(int row)> dismiss;  // the row's close button on an ended download
  };

  // Builds the bar over the bottom of the overlay that holds the web view.
  // Nothing when the view sits in no overlay.
  static std::unique_ptr<DownloadBar> create(GtkWidget* web_view, Actions actions);
  ~DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  int add(const std::string& name);
  void progress(int row, double fraction, uint64_t bytes);
  void completed(int row, const std::string& name);
  void failed(int row, const std::string& message);
  void remove(int row);
  size_t rows() const { return rows_.size(); }
  // A message for the whole bar (an unusable download folder, too many
  // downloads at once); replaces the previous one.
  void notice(const std::string& message);

 private:
  struct Row {
    GtkWidget* box = nullptr;
    GtkWidget* name = nullptr;
    GtkWidget* status = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* open = nullptr;
    GtkWidget* reveal = nullptr;
    GtkWidget* close = nullptr;
    bool ended = false;
  };

  DownloadBar(GtkWidget* root, GtkWidget* rows_box, GtkWidget* notice, Actions actions)
      : root_(root), rows_box_(rows_box), notice_(notice), actions_(std::move(actions)) {}
  void show_or_hide();
  static void on_button(GtkButton* button, gpointer self);

  GtkWidget* root_;
  GtkWidget* rows_box_;
  GtkWidget* notice_;
  Actions actions_;
  std::map<int, Row> rows_;
  int next_row_ = 1;
};

}  // namespace zm
