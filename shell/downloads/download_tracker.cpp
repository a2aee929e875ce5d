#include "shell/downloads/download_tracker.h"

#include <glib/gstdio.h>

#include <algorithm>

#include "base/i18n.h"
#include "base/main_thread.h"
#include "base/task_pool.h"
#include "shell/browsing/popup_rule.h"
#include "shell/browsing/key_event.h"
#include "shell/downloads/desktop_files.h"
#include "shell/downloads/download_files.h"
#include "shell/downloads/download_name.h"
#include "shell/window/close_requests.h"
#include "shell/page/web_view_page.h"

namespace zm {
namespace {

// How many recent navigations are remembered to tell a download's gesture.
constexpr size_t kRememberedNavigations = 64;

std::string file_uri(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  return uri;
}

std::string base_name(const std::string& path) {
  g_autofree gchar* name = g_path_get_basename(path.c_str());
  return name;
}

std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// The last segment of the address, for a download that fails before the
// server suggested a name.
std::string name_from_request(WebKitDownload* download) {
  const std::string uri = request_uri(download);
  if (uri.empty()) return std::string(kFallbackDownloadName);
  g_autoptr(GUri) parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* path = parsed ? g_uri_get_path(parsed) : nullptr;
  g_autofree gchar* last = path && *path ? g_path_get_basename(path) : nullptr;
  return sanitize_download_name(last ? last : "");
}

// One line for the row, and the engine's own words for the tooltip.
std::pair<std::string, std::string> failure_text(const GError* error) {
  const std::string detail = error ? error->message : "";
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    return {_("The file could not be written to the download folder."), detail};
  if (error && error->domain == WEBKIT_NETWORK_ERROR)
    return {_("The connection was lost. Check the network and try again."), detail};
  return {_("The download failed. Try again later."), detail};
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
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), tracker);
  tracker->commit_token_ =
      WebViewPage::of(view).on_commit([tracker](const std::string& uri) { tracker->page_committed(uri); });
  // Presses the program itself received: what a download's gesture is
  // weighed against. Never handled here, only counted.
  g_signal_connect(view, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     if (event->type == GDK_BUTTON_PRESS) static_cast<DownloadTracker*>(self)->gate_.user_input();
                     return FALSE;
                   }),
                   tracker);
  g_signal_connect(view, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer self) -> gboolean {
                     static_cast<DownloadTracker*>(self)->gate_.user_input();
                     return FALSE;
                   }),
                   tracker);
  // Ctrl+Shift+Y brings the area back once closed; after the engine, so a
  // page that takes the key keeps it, as with the window's other keys.
  auto* on_show_key = +[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
    auto* tracker = static_cast<DownloadTracker*>(self);
    if (shortcut_for(chord_of(event), ZoomKeys::Enabled) != ShortcutAction::ShowDownloads || !tracker->bar_) return FALSE;
    tracker->bar_->reopen();
    return TRUE;
  };
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_show_key), tracker);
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
  g_signal_handlers_disconnect_by_data(view_, this);
  WebViewPage::of(view_).forget(commit_token_);
  if (window_) {
    forget_close_veto(GTK_WINDOW(window_), close_veto_);
    g_signal_handlers_disconnect_by_data(window_, this);
  }
  if (dialog_) gtk_widget_destroy(dialog_);
  // Downloads still running go with the window: nothing half-written stays in
  // the user's folder.
  cancel_all();
  downloads_.clear();
  bar_.reset();
}

void DownloadTracker::cancel_all() {
  requested_.clear();
  std::vector<GRef<WebKitDownload>> starting = std::move(starting_);
  starting_.clear();
  for (GRef<WebKitDownload>& download : starting) {
    g_signal_handlers_disconnect_by_data(download.get(), this);
    webkit_download_cancel(download.get());
  }
  for (auto& [key, entry] : downloads_) {
    g_signal_handlers_disconnect_by_data(entry.download.get(), this);
    if (!entry.ended) {
      entry.ended = true;
      webkit_download_cancel(entry.download.get());
      remove_partial(entry.partial);
    }
  }
}

DownloadBar* DownloadTracker::bar() {
  if (!bar_ && !view_gone_) {
    bar_ = DownloadBar::create(
        GTK_WIDGET(view_),
        DownloadBar::Actions{
            .cancel = [this](int row) {
              if (Download* entry = find_row(row)) webkit_download_cancel(entry->download.get());
            },
            .open = [this](int row) {
              hand_to_desktop(row, open_saved_file, N_("The file could not be opened. No application for it was found."));
            },
            .reveal = [this](int row) {
              hand_to_desktop(row, show_saved_file_in_folder,
                              N_("The folder could not be shown. No file manager is available."));
            },
            .retry = [this](int row) {
              Download* entry = find_row(row);
              if (!entry || !entry->ended || entry->uri.empty()) return;
              const std::string uri = entry->uri;
              remove_row(row);
              requested_.push_back(uri);
              start_requested();
            },
            .remove = [this](int row) { remove_row(row); },
            .answer = [this](bool allow) { answer(allow); },
        });
  }
  return bar_.get();
}

void DownloadTracker::remove_row(int row) {
  Download* entry = find_row(row);
  if (!entry || !entry->ended) return;
  g_signal_handlers_disconnect_by_data(entry->download.get(), this);
  bar_->remove(row);
  downloads_.erase(entry->download.get());
}

void DownloadTracker::hand_to_desktop(int row, Result<void> (*action)(const std::string&), const char* failure) {
  Download* entry = find_row(row);
  if (!entry || entry->saved.empty()) return;
  // Starting a program or waiting for the file manager can block: a worker
  // does it, and only a failure comes back to the bar, if the bar still exists.
  task_pool::spawn([this, alive = alive_, path = entry->saved, action, failure] {
    Result<void> done = action(path);
    if (done) return;
    main_thread::post([this, alive, failure, detail = done.error().message] {
      if (*alive && bar_) bar_->notice(_(failure), detail);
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

bool DownloadTracker::had_gesture(WebKitDownload* download) {
  const std::string uri = request_uri(download);
  // The newest navigation to the download's address tells; one that is not
  // found (a pop-up's own navigation, an address the engine reached some other
  // way) counts as without a gesture.
  for (auto it = navigations_.rbegin(); it != navigations_.rend(); ++it) {
    if (it->uri != uri) continue;
    const bool gesture = it->gesture;
    navigations_.erase(std::next(it).base());
    return gesture;
  }
  return false;
}

void DownloadTracker::start(WebKitDownload* download) {
  if (view_gone_) return;
  // One the user asked for ("Try Again", or a held one the user allowed):
  // it needs no gesture, and waits for a free place rather than being refused.
  const auto mine = std::find_if(starting_.begin(), starting_.end(),
                                 [download](const GRef<WebKitDownload>& own) { return own.get() == download; });
  const bool requested = mine != starting_.end();
  if (requested) {
    g_signal_handlers_disconnect_by_data(download, this);
    starting_.erase(mine);
    if (active() >= kMaxActive) {
      requested_.push_front(request_uri(download));
      webkit_download_cancel(download);
      return;
    }
  }
  // Every download of the context lands here, also those of pop-ups that
  // share the window's context: they show in this window's bar and count for
  // the page it shows.
  const DownloadDecision decision = requested ? DownloadDecision::Start : gate_.decide(had_gesture(download));
  if (decision == DownloadDecision::Refuse) {
    webkit_download_cancel(download);
    return;
  }
  if (decision == DownloadDecision::Hold) {
    hold(download);
    return;
  }
  if (active() >= kMaxActive) {
    g_autofree gchar* text = g_strdup_printf(_("Too many downloads at once: %s was not saved."),
                                             name_from_request(download).c_str());
    refuse(download, text);
    return;
  }
  Download entry;
  entry.download = GRef<WebKitDownload>::retain(download);
  entry.uri = request_uri(download);
  downloads_.emplace(download, std::move(entry));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
  watch_window();
}

void DownloadTracker::hold(WebKitDownload* download) {
  // The engine cannot pause a download: a held one is stopped before it
  // wrote anything and requested again if the user allows it.
  const std::string uri = request_uri(download);
  webkit_download_cancel(download);
  if (uri.empty() || held_.size() >= kMaxHeld) return;
  held_.push_back(uri);
  if (DownloadBar* shown = bar()) shown->ask_several(gate_.origin().empty() ? uri : gate_.origin(), held_.size());
}

void DownloadTracker::answer(bool allow) {
  gate_.answer(allow ? DownloadAnswer::Allow : DownloadAnswer::Deny);
  std::vector<std::string> held = std::move(held_);
  held_.clear();
  if (!allow) return;
  requested_.insert(requested_.end(), held.begin(), held.end());
  start_requested();
}

void DownloadTracker::start_requested() {
  // As many as there are free places: the rest follow as running ones end,
  // so allowing fifty held downloads never has any of them refused.
  while (!view_gone_ && !requested_.empty() && active() + starting_.size() < kMaxActive) {
    const std::string uri = std::move(requested_.front());
    requested_.pop_front();
    GRef<WebKitDownload> download(webkit_web_view_download_uri(view_, uri.c_str()));
    if (!download) continue;
    // Until the engine reports it started, a failure (an address that cannot
    // be reached) only frees its place.
    g_signal_connect(download.get(), "failed", G_CALLBACK(+[](WebKitDownload* failed, GError*, gpointer data) {
                       auto* self = static_cast<DownloadTracker*>(data);
                       std::erase_if(self->starting_, [failed](const GRef<WebKitDownload>& own) {
                         return own.get() == failed;
                       });
                       main_thread::post([self, alive = self->alive_] {
                         if (*alive) self->start_requested();
                       });
                     }),
                     this);
    starting_.push_back(std::move(download));
  }
}

void DownloadTracker::refuse(WebKitDownload* download, const std::string& message) {
  if (DownloadBar* shown = bar()) shown->notice(message);
  webkit_download_cancel(download);
}

bool DownloadTracker::reserved_by_other(const Download& self, const std::string& name) const {
  for (const auto& [key, entry] : downloads_)
    if (&entry != &self && !entry.ended && entry.folder == self.folder && entry.expected == name) return true;
  return false;
}

bool DownloadTracker::decide_destination(WebKitDownload* download, const char* suggested) {
  Download* entry = find(download);
  if (!entry) return false;
  const char* setting = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  auto folder = download_folder(setting ? std::optional<std::string>(setting) : std::nullopt,
                                std::optional<std::string>(g_get_home_dir()));
  entry->name = sanitize_download_name(suggested ? suggested : "");
  Result<size_t> name_max = folder ? prepare_download_folder(*folder)
                                   : Result<size_t>(Error{_("There is no download folder: no home folder is known.")});
  Result<std::string> partial = name_max ? create_partial_file(*folder) : Result<std::string>(name_max.error());
  if (!partial) {
    // The engine must not fall back to a destination of its own: the download
    // is handled here, by stopping it, and the bar says why.
    entry->failed = true;
    entry->ended = true;
    if (DownloadBar* shown = bar()) {
      entry->row = shown->add(entry->name);
      shown->failed(entry->row, partial.error().message, {}, true);
      shown->notice(partial.error().message);
    }
    webkit_download_cancel(download);
    return true;
  }
  entry->folder = *folder;
  entry->name_max = name_max.value();
  entry->name = sanitize_download_name(suggested ? suggested : "", entry->name_max);
  entry->partial = partial.value();
  // The name it will be saved under, shown from now on: other running
  // downloads' names count as taken, so two downloads of one file differ.
  Download* self = entry;
  Result<std::string> expected = expected_download_name(
      entry->folder, entry->name, entry->name_max,
      [this, self](const std::string& name) { return reserved_by_other(*self, name); });
  entry->expected = expected ? expected.value() : entry->name;
  webkit_download_set_allow_overwrite(download, TRUE);  // the partial file is ours, made just now
  webkit_download_set_destination(download, file_uri(entry->partial).c_str());
  if (DownloadBar* shown = bar()) {
    shown->notice("");
    entry->row = shown->add(entry->expected);
  }
  forget_ended_rows();
  return true;
}

void DownloadTracker::received(WebKitDownload* download) {
  Download* entry = find(download);
  if (!entry || entry->ended || !bar_ || !entry->row) return;
  const uint64_t done = webkit_download_get_received_data_length(download);
  entry->estimate.sample(TransferEstimate::Clock::now(), done);
  const double fraction = webkit_download_get_estimated_progress(download);
  const int percent = static_cast<int>(fraction * 100);
  // A page's download reports every few kilobytes; the row changes only with
  // a new whole percent, so a fast download costs the loop no redraw storm.
  if (percent == entry->shown_percent && percent != 0) return;
  entry->shown_percent = percent;
  WebKitURIResponse* response = webkit_download_get_response(download);
  const uint64_t length = response ? webkit_uri_response_get_content_length(response) : 0;
  std::optional<uint64_t> total = length > 0 ? std::optional<uint64_t>(length) : std::nullopt;
  bar_->progress(entry->row, fraction, done, total, total ? entry->estimate.time_left(*total) : std::nullopt);
}

void DownloadTracker::failed(WebKitDownload* download, const GError* error) {
  Download* entry = find(download);
  if (!entry) return;
  remove_partial(entry->partial);
  const bool was_ended = entry->ended;
  entry->ended = true;
  start_requested();
  // A download the shell stopped itself already says why; the engine's
  // "cancelled" that follows would only hide it.
  if (was_ended) return;
  entry->failed = true;
  if (DownloadBar* shown = bar()) {
    if (!entry->row) entry->row = shown->add(entry->name.empty() ? name_from_request(download) : entry->expected);
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      shown->cancelled(entry->row);
    } else {
      auto [reason, detail] = failure_text(error);
      shown->failed(entry->row, reason, detail, !entry->uri.empty());
    }
  }
}

void DownloadTracker::finished(WebKitDownload* download) {
  Download* entry = find(download);
  if (!entry) return;
  const bool was_ended = entry->ended;
  entry->ended = true;
  start_requested();
  if (entry->failed || was_ended) {
    remove_partial(entry->partial);
    forget_ended_rows();
    return;
  }
  // The name shown while it ran comes first; only a name that something else
  // took meanwhile moves it on to the next free one.
  Download* self = entry;
  Result<std::string> saved = commit_download(
      entry->partial, entry->folder, entry->expected.empty() ? entry->name : entry->expected, entry->name_max,
      [this, self](const std::string& name) { return reserved_by_other(*self, name); });
  if (!saved) {
    remove_partial(entry->partial);
    entry->failed = true;
    if (bar_ && entry->row) bar_->failed(entry->row, saved.error().message, {}, !entry->uri.empty());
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
    remove_row(oldest->row);
  }
  // Ended downloads without a row hold nothing the user can see.
  std::erase_if(downloads_, [this](auto& item) {
    if (!item.second.ended || item.second.row) return false;
    g_signal_handlers_disconnect_by_data(item.second.download.get(), this);
    return true;
  });
}

void DownloadTracker::watch_window() {
  if (window_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (!GTK_IS_WINDOW(toplevel)) return;
  window_ = toplevel;
  // Asked by the window's own close path, after the engine's hold and
  // before anything of the window is closed.
  close_veto_ = add_close_veto(GTK_WINDOW(window_), [this] { return !confirm_close(); });
}

bool DownloadTracker::confirm_close() {
  const size_t running = active();
  if (running == 0 || close_confirmed_) return true;
  if (dialog_) {
    gtk_window_present(GTK_WINDOW(dialog_));
    return false;
  }
  dialog_ = gtk_message_dialog_new(GTK_WINDOW(window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                   g_dngettext(GETTEXT_PACKAGE, "A download is still running",
                                               "%lu downloads are still running", running),
                                   static_cast<unsigned long>(running));
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog_), "%s",
      g_dngettext(GETTEXT_PACKAGE,
                  "If you close the window now, the download is cancelled and nothing of it is kept.",
                  "If you close the window now, the downloads are cancelled and nothing of them is kept.", running));
  gtk_dialog_add_button(GTK_DIALOG(dialog_), _("_Keep Window Open"), GTK_RESPONSE_CANCEL);
  GtkWidget* close = gtk_dialog_add_button(GTK_DIALOG(dialog_), _("Cancel Downloads and _Close"), GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(close), "destructive-action");
  // Keeping the window is what a stray Enter or Escape does.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
  // The dialog can go without an answer: the window takes it along when it
  // goes another way (the destroy command, the program's end). A second
  // close request meanwhile shows it again.
  g_signal_connect(dialog_, "destroy", G_CALLBACK(gtk_widget_destroyed), &dialog_);
  g_signal_connect(dialog_, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* self = static_cast<DownloadTracker*>(data);
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     if (response != GTK_RESPONSE_ACCEPT || !self->window_) return;
                     self->close_confirmed_ = true;
                     self->cancel_all();
                     gtk_window_close(GTK_WINDOW(self->window_));
                   }),
                   this);
  gtk_widget_show(dialog_);
  return false;
}

gboolean DownloadTracker::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
  // Only noted here; the decision itself is the engine's and the other
  // handlers'. The gesture is the engine's own account of the navigation, for
  // the main frame and every sub-frame alike, which a page cannot forge.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* self = static_cast<DownloadTracker*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return FALSE;
  self->navigations_.push_back({uri, webkit_navigation_action_is_user_gesture(action) != FALSE});
  if (self->navigations_.size() > kRememberedNavigations) self->navigations_.pop_front();
  return FALSE;
}

void DownloadTracker::page_committed(const std::string& uri) {
  gate_.page_committed(web_origin_of(uri).value_or(uri));
  // A question about the page that went away is no longer the user's to answer.
  held_.clear();
  if (bar_) bar_->drop_question();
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
