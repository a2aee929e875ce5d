#include "shell/downloads/download_tracker.h"

#include <glib/gstdio.h>

#include "shell/downloads/desktop_files.h"
#include "shell/downloads/download_files.h"
#include "shell/downloads/download_name.h"
#include "base/main_thread.h"
#include "base/task_pool.h"

namespace zm {
namespace {

std::string file_uri(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  return uri;
}

std::string base_name(const std::string& path) {
  g_autofree gchar* name = g_path_get_basename(path.c_str());
  return name;
}

// The last segment of the address, for a download that fails before the
// server suggested a name.
std::string name_from_request(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return std::string(kFallbackDownloadName);
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const char* path = parsed ? g_uri_get_path(parsed) : nullptr;
  g_autofree gchar* last = path && *path ? g_path_get_basename(path) : nullptr;
  return sanitize_download_name(last ? last : "");
}

std::string failure_text(const GError* error) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return "Cancelled";
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    return std::string("Could not write the file: ") + error->message;
  return std::string("Download failed: ") + (error ? error->message : "unknown error");
}

// Removes a partial file, which is the shell's own until it is complete.
void remove_partial(const std::string& partial) {
  if (partial.empty()) return;
  g_unlink(partial.c_str());
  // The engine writes through a file of its own beside the destination and
  // moves it over the destination at the end; a download stopped half-way can
  // leave that one too.
  g_unlink((partial + ".wkdownload").c_str());
}

}  // namespace

void DownloadTracker::attach(WebKitWebView* view, WebKitWebContext* context) {
  auto* tracker = new DownloadTracker(view);
  tracker->context_ = GRef<WebKitWebContext>::retain(context);
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), tracker);
  // The tracker ends with the view; the closure's notify frees it once GTK has
  // let go of the handler, after the destroy handler below has run.
  g_signal_connect_data(
      view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<DownloadTracker*>(self)->view_destroyed(); }),
      tracker, +[](gpointer self, GClosure*) { delete static_cast<DownloadTracker*>(self); }, GConnectFlags(0));
}

DownloadTracker::~DownloadTracker() { view_destroyed(); }

void DownloadTracker::view_destroyed() {
  if (view_gone_) return;
  view_gone_ = true;
  *alive_ = false;
  g_signal_handlers_disconnect_by_data(context_.get(), this);
  // Downloads still running go with the window: nothing half-written stays in
  // the user's folder.
  for (auto& [key, entry] : downloads_) {
    g_signal_handlers_disconnect_by_data(entry.download.get(), this);
    if (!entry.ended) {
      webkit_download_cancel(entry.download.get());
      remove_partial(entry.partial);
    }
  }
  downloads_.clear();
  bar_.reset();
}

DownloadBar* DownloadTracker::bar() {
  if (!bar_ && !view_gone_) {
    bar_ = DownloadBar::create(
        GTK_WIDGET(view_),
        DownloadBar::Actions{
            .cancel = [this](int row) {
              if (Download* entry = find_row(row)) webkit_download_cancel(entry->download.get());
            },
            .open = [this](int row) { hand_to_desktop(row, open_saved_file); },
            .reveal = [this](int row) { hand_to_desktop(row, show_saved_file_in_folder); },
            .dismiss = [this](int row) {
              Download* entry = find_row(row);
              if (!entry || !entry->ended) return;
              g_signal_handlers_disconnect_by_data(entry->download.get(), this);
              bar_->remove(row);
              downloads_.erase(entry->download.get());
            },
        });
  }
  return bar_.get();
}

void DownloadTracker::hand_to_desktop(int row, Result<void> (*action)(const std::string&)) {
  Download* entry = find_row(row);
  if (!entry || entry->saved.empty()) return;
  // Starting a program or waiting for the file manager can block: a worker
  // does it, and only a failure comes back to the bar, if the bar still exists.
  task_pool::spawn([this, alive = alive_, path = entry->saved, action] {
    Result<void> done = action(path);
    if (done) return;
    main_thread::post([this, alive, message = done.error().message] {
      if (*alive && bar_) bar_->notice(message);
    });
  });
}

DownloadTracker::Download* DownloadTracker::find(WebKitDownload* download) {
  auto found = downloads_.find(download);
  return found == downloads_.end() ? nullptr : &found->second;
}

DownloadTracker::Download* DownloadTracker::find_row(int row) {
  for (auto& [key, entry] : downloads_)
    if (entry.row == row) return &entry;
  return nullptr;
}

size_t DownloadTracker::active() const {
  size_t count = 0;
  for (const auto& [key, entry] : downloads_)
    if (!entry.ended) ++count;
  return count;
}

void DownloadTracker::start(WebKitDownload* download) {
  if (view_gone_) return;
  // Every download of the context lands here, also those of pop-ups that
  // share the window's context: they show in this window's bar.
  if (active() >= kMaxActive) {
    refuse(download, "Too many downloads at once: " + name_from_request(download) + " was not saved");
    return;
  }
  Download entry;
  entry.download = GRef<WebKitDownload>::retain(download);
  downloads_.emplace(download, std::move(entry));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
}

void DownloadTracker::refuse(WebKitDownload* download, const std::string& message) {
  if (DownloadBar* shown = bar()) shown->notice(message);
  webkit_download_cancel(download);
}

bool DownloadTracker::decide_destination(WebKitDownload* download, const char* suggested) {
  Download* entry = find(download);
  if (!entry) return false;
  const char* setting = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  auto folder = download_folder(setting ? std::optional<std::string>(setting) : std::nullopt,
                                std::optional<std::string>(g_get_home_dir()));
  entry->name = sanitize_download_name(suggested ? suggested : "");
  Result<size_t> name_max = folder ? prepare_download_folder(*folder)
                                   : Result<size_t>(Error{"There is no download folder: no home directory is known"});
  Result<std::string> partial = name_max ? create_partial_file(*folder) : Result<std::string>(name_max.error());
  if (!partial) {
    // The engine must not fall back to a destination of its own: the download
    // is handled here, by stopping it, and the bar says why.
    entry->failed = true;
    entry->ended = true;
    if (DownloadBar* shown = bar()) {
      entry->row = shown->add(entry->name);
      shown->failed(entry->row, partial.error().message);
      shown->notice(partial.error().message);
    }
    webkit_download_cancel(download);
    return true;
  }
  entry->folder = *folder;
  entry->name_max = name_max.value();
  entry->name = sanitize_download_name(suggested ? suggested : "", entry->name_max);
  entry->partial = partial.value();
  webkit_download_set_allow_overwrite(download, TRUE);  // the partial file is ours, made just now
  webkit_download_set_destination(download, file_uri(entry->partial).c_str());
  if (DownloadBar* shown = bar()) {
    shown->notice("");
    entry->row = shown->add(entry->name);
  }
  forget_ended_rows();
  return true;
}

void DownloadTracker::received(WebKitDownload* download) {
  Download* entry = find(download);
  if (!entry || entry->ended || !bar_ || !entry->row) return;
  const double fraction = webkit_download_get_estimated_progress(download);
  const int percent = static_cast<int>(fraction * 100);
  // A page's download reports every few kilobytes; the row changes only with
  // a new whole percent, so a fast download costs the loop no redraw storm.
  if (percent == entry->shown_percent && percent != 0) return;
  entry->shown_percent = percent;
  bar_->progress(entry->row, fraction, webkit_download_get_received_data_length(download));
}

void DownloadTracker::failed(WebKitDownload* download, const GError* error) {
  Download* entry = find(download);
  if (!entry) return;
  remove_partial(entry->partial);
  // A download the shell stopped itself already says why; the engine's
  // "cancelled" that follows would only hide it.
  if (entry->ended) return;
  entry->failed = true;
  if (DownloadBar* shown = bar()) {
    if (!entry->row) entry->row = shown->add(entry->name.empty() ? name_from_request(download) : entry->name);
    shown->failed(entry->row, failure_text(error));
  }
}

void DownloadTracker::finished(WebKitDownload* download) {
  Download* entry = find(download);
  if (!entry) return;
  const bool was_ended = entry->ended;
  entry->ended = true;
  if (entry->failed || was_ended) {
    remove_partial(entry->partial);
    forget_ended_rows();
    return;
  }
  Result<std::string> saved = commit_download(entry->partial, entry->folder, entry->name, entry->name_max);
  if (!saved) {
    remove_partial(entry->partial);
    entry->failed = true;
    if (bar_ && entry->row) bar_->failed(entry->row, saved.error().message);
  } else {
    entry->saved = saved.value();
    if (bar_ && entry->row) bar_->completed(entry->row, base_name(entry->saved));
  }
  forget_ended_rows();
}

void DownloadTracker::forget_ended_rows() {
  if (!bar_) return;
  while (bar_->rows() > kMaxRows) {
    // The oldest ended download goes first; rows are numbered in order.
    Download* oldest = nullptr;
    for (auto& [key, entry] : downloads_)
      if (entry.ended && entry.row && (!oldest || entry.row < oldest->row)) oldest = &entry;
    if (!oldest) return;
    g_signal_handlers_disconnect_by_data(oldest->download.get(), this);
    bar_->remove(oldest->row);
    downloads_.erase(oldest->download.get());
  }
  // Ended downloads without a row hold nothing the user can see.
  std::erase_if(downloads_, [this](auto& item) {
    if (!item.second.ended || item.second.row) return false;
    g_signal_handlers_disconnect_by_data(item.second.download.get(), this);
    return true;
  });
}

void DownloadTracker::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  static_cast<DownloadTracker*>(self)->start(download);
}

gboolean DownloadTracker::on_decide_destination(WebKitDownload* download, const char* suggested, gpointer self) {
  return static_cast<DownloadTracker*>(self)->decide_destination(download, suggested);
}

void DownloadTracker::on_received_data(WebKitDownload* download, guint64, gpointer self) {
  static_cast<DownloadTracker*>(self)->received(download);
}

void DownloadTracker::on_failed(WebKitDownload* download, GError* error, gpointer self) {
  static_cast<DownloadTracker*>(self)->failed(download, error);
}

void DownloadTracker::on_finished(WebKitDownload* download, gpointer self) {
  static_cast<DownloadTracker*>(self)->finished(download);
}

}  // namespace zm
