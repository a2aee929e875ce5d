#include "shell/browsing/web_view_behaviour.h"

#include <glib.h>

#include "base/i18n.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/desktop_launcher.h"
#include "shell/browsing/context_menu.h"
#include "shell/browsing/navigation_guard.h"
#include "shell/browsing/error_page.h"
#include "shell/browsing/key_event.h"
#include "shell/browsing/page_dispatch.h"
#include "shell/browsing/popup_rule.h"
#include "shell/browsing/popup_windows.h"
#include "shell/browsing/shortcut_keys.h"
#include "shell/browsing/site_identity.h"
#include "shell/browsing/spell_languages.h"
#include "shell/page/web_view_page.h"
#include "shell/sign_in/site_sign_in.h"
#include "shell/window/storage_room.h"

namespace zm {
namespace {

static_assert(keysym::kF5 == GDK_KEY_F5 && keysym::kEscape == GDK_KEY_Escape);
static_assert(keysym::kLeft == GDK_KEY_Left && keysym::kRight == GDK_KEY_Right);
static_assert(keysym::kPlus == GDK_KEY_plus && keysym::kEqual == GDK_KEY_equal &&
              keysym::kMinus == GDK_KEY_minus && keysym::kZero == GDK_KEY_0);
static_assert(keysym::kKpAdd == GDK_KEY_KP_Add && keysym::kKpSubtract == GDK_KEY_KP_Subtract &&
              keysym::kKp0 == GDK_KEY_KP_0);
static_assert(keysym::kLowerY == GDK_KEY_y && keysym::kUpperY == GDK_KEY_Y);
static_assert(keysym::kLowerF == GDK_KEY_f && keysym::kUpperF == GDK_KEY_F && keysym::kLowerP == GDK_KEY_p &&
              keysym::kUpperP == GDK_KEY_P && keysym::kLowerR == GDK_KEY_r && keysym::kUpperR == GDK_KEY_R);

// Spell checking is switched on for a web context the first time the user
// types into one of its views, so the dictionaries are loaded only by
// programs that take typing, not at every start.
void enable_spell_checking(WebKitWebContext* context) {
  if (webkit_web_context_get_spell_checking_enabled(context)) return;
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  std::vector<std::string> languages = spell_languages(names);
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  // The engine keeps only the languages it finds a dictionary for; with none
  // at all, text fields are simply not checked.
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

std::string process_end_text(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
    return _("The web content process used more memory than it may and was ended.");
  return _("The web content process crashed or was killed.");
}

// Loads that end this way are not failures the user should see: another
// navigation replaced them, the response became a download, or a script of
// ours cancelled the click that started them.
bool is_quiet_failure(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         error->domain == WEBKIT_DOWNLOAD_ERROR;
}

// The shown part of a page that is not on the web: a pop-up on about:blank
// or a data: document still says what it is.
SiteIdentity identity_of_other(const std::string& uri) {
  g_autofree gchar* scheme = g_uri_parse_scheme(uri.c_str());
  return SiteIdentity{"", scheme ? std::string(scheme) + ":" : std::string("about:blank"), SiteSecurity::NotSecure};
}

}  // namespace

GtkWidget* WebViewBehaviour::attach(WebKitWebView* view, const BrowsingOptions& options, PopupWindows& popups,
                                    ViewRole role) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_widget_show(overlay);
  gtk_widget_show(box);
  // Owned by the view from here on: deleted when the view is destroyed.
  new WebViewBehaviour(view, GTK_BOX(box), GTK_OVERLAY(overlay), options, popups, role);
  return box;
}

WebViewBehaviour::WebViewBehaviour(WebKitWebView* view, GtkBox* box, GtkOverlay* overlay,
                                   const BrowsingOptions& options, PopupWindows& popups, ViewRole role)
    : view_(view),
      box_(box),
      overlay_(overlay),
      box_ref_(GRef<GtkWidget>::retain(GTK_WIDGET(box))),
      overlay_ref_(GRef<GtkWidget>::retain(GTK_WIDGET(overlay))),
      options_(options),
      popups_(popups),
      role_(role),
      progress_(overlay, view) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view),
                                              options_.developer_tools);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  attach_site_sign_in(view);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  commit_token_ = WebViewPage::of(view).on_commit([this](const std::string&) { page_committed(); });
  // The load's start and end, for the progress line.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), this);
  // After the engine's own handler: that one stops every key it sends to the
  // page and lets it through only when the page did not handle it. Keys and
  // wheel turns the engine never lets through are taken before it (on_key,
  // on_scroll) and offered to the page as synthetic events.
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key), this);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), this);
  g_signal_connect(view, "print", G_CALLBACK(on_print), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), this);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), this);
  if (role_ == ViewRole::Described) guard_ = std::make_unique<NavigationGuard>(view, popups_);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
  if (options_.data_dir && role_ == ViewRole::Described) watch_room();
  if (options_.start_notice && role_ == ViewRole::Described) {
    // Stays until dismissed: what it asks of the user takes longer than a glance.
    start_notice_ = std::make_unique<NoticeLine>(box_, GTK_WIDGET(overlay_), *options_.start_notice, 0);
    start_notice_->show();
  }
}

WebViewBehaviour::~WebViewBehaviour() {
  *alive_ = false;
  if (unresponsive_timer_) g_source_remove(unresponsive_timer_);
  if (room_timer_) g_source_remove(room_timer_);
  disk_line_.reset();
  stop_retrying();
  unresponsive_line_.reset();
  crash_notice_.reset();
  start_notice_.reset();
  find_bar_.reset();
  origin_bar_.reset();
  scheme_notice_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  guard_.reset();
  WebViewPage::of(view_).forget(commit_token_);
}

void WebViewBehaviour::show_crash_notice(bool again) {
  static constexpr guint kCrashNoticeSeconds = 12;
  // A second end within a short time is told on this line as well as on the
  // page: the page comes from a new content process, which screen readers
  // hear nothing from until the user presses a key.
  NoticeLine::Text text =
      again ? NoticeLine::Text{_("This page stopped again soon after it was reloaded, so it was not reloaded by itself. "
                                 "Reload it when you are ready."),
                               _("The page stopped again"), ""}
            : NoticeLine::Text{_("This page stopped unexpectedly and was reloaded. Anything you had typed into it may "
                                 "be lost."),
                               _("The page was reloaded"), ""};
  if (!crash_notice_)
    crash_notice_ = std::make_unique<NoticeLine>(box_, GTK_WIDGET(overlay_), text, kCrashNoticeSeconds);
  else
    crash_notice_->set_text(text);
  crash_notice_->show();
}

namespace {

// The proxy an address is asked through, as "host:port", from the resolver
// the engine's network process uses too (the environment's variables, or
// the desktop's settings); empty when it goes direct.
std::string proxy_of(const gchar* const* proxies) {
  if (!proxies || !proxies[0]) return "";
  const char* first = proxies[0];
  if (g_str_equal(first, "direct://")) return "";
  g_autoptr(GUri) uri = g_uri_parse(first, G_URI_FLAGS_NONE, nullptr);
  if (!uri || !g_uri_get_host(uri)) return "";
  std::string shown = g_uri_get_host(uri);
  if (g_uri_get_port(uri) > 0) shown += ":" + std::to_string(g_uri_get_port(uri));
  return shown;
}

}  // namespace

bool WebViewBehaviour::show_error_response(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const guint status = webkit_uri_response_get_status_code(response);
  const char* uri = webkit_uri_response_get_uri(response);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!is_http_error(status) || !uri) return false;
  // A body the server declares empty would show as a blank window with no
  // way on; one the engine cannot show (a proxy's refusal of the tunnel
  // comes as such a response, on the site's own address) would show
  // nothing at all, with nothing committed. A body of unknown length and a
  // type the engine shows may hold a page: that is the site's own.
  const bool empty = headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
                     soup_message_headers_get_content_length(headers) == 0;
  if (!empty && webkit_response_policy_decision_is_mime_type_supported(decision)) return false;
  const char* phrase = soup_status_get_phrase(status);
  g_autofree gchar* detail = g_strdup_printf("HTTP %u %s", status, phrase ? phrase : "");
  // Shown once the resolver has said whether a proxy answered, which is
  // after the engine has dropped the response (the decision is answered
  // when this returns), so the error page is not taken for the load it ends.
  show_trouble_behind_proxy(ErrorPageText{PageTrouble::HttpError, g_strstrip(detail), uri}, false);
  return true;
}

void WebViewBehaviour::show_trouble_behind_proxy(ErrorPageText text, bool unless_loading) {
  struct Pending {
    std::shared_ptr<bool> alive;
    WebViewBehaviour* self;
    ErrorPageText text;
    bool unless_loading;
  };
  const std::string address = text.address;
  g_proxy_resolver_lookup_async(
      g_proxy_resolver_get_default(), address.c_str(), nullptr,
      +[](GObject* resolver, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        g_auto(GStrv) proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, nullptr);
        if (!*pending->alive) return;
        if (pending->unless_loading && webkit_web_view_is_loading(pending->self->view_)) return;
        ErrorPageText& text = pending->text;
        text.proxy = proxy_of(proxies);
        // A connection that failed through a proxy server failed to reach
        // the proxy: the site lies behind it.
        if (!text.proxy.empty() && text.trouble == PageTrouble::LoadFailed) text.cause = LoadCause::ProxyUnreachable;
        pending->self->show_trouble(std::move(text));
      },
      new Pending{alive_, this, std::move(text), unless_loading});
}

void WebViewBehaviour::on_destroy(GtkWidget*, gpointer self) { delete static_cast<WebViewBehaviour*>(self); }

// The engine says a web process is unresponsive once it has not answered
// for a few seconds; a page stuck that long may still come back, so the line
// waits a little longer before it asks the user.
constexpr guint kUnresponsiveGraceSeconds = 5;

void WebViewBehaviour::on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewBehaviour*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    if (self->unresponsive_timer_) g_source_remove(self->unresponsive_timer_);
    self->unresponsive_timer_ = 0;
    if (self->unresponsive_line_) self->unresponsive_line_->hide();
    return;
  }
  self->watch_responsiveness(kUnresponsiveGraceSeconds);
}

void WebViewBehaviour::watch_responsiveness(guint seconds) {
  if (unresponsive_timer_) g_source_remove(unresponsive_timer_);
  unresponsive_timer_ = g_timeout_add_seconds(seconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<WebViewBehaviour*>(data);
    self->unresponsive_timer_ = 0;
    if (webkit_web_view_get_is_web_process_responsive(self->view_)) return G_SOURCE_REMOVE;
    if (!self->unresponsive_line_) {
      self->unresponsive_line_ = std::make_unique<NoticeLine>(
          self->box_, GTK_WIDGET(self->overlay_),
          NoticeLine::Text{_("This page is not responding"), _("The page is not responding"),
                           _("You can wait for it, or reload it: anything you had typed into it may be lost.")},
          0);
      // Waiting asks again after the same grace, should the page still be stuck.
      self->unresponsive_line_->add_action(_("Wait"), _("Wait for the page"), [self] {
        self->watch_responsiveness(kUnresponsiveGraceSeconds);
      });
      self->unresponsive_line_->add_action(_("Reload"), _("Reload the page"), [self] { self->reload_unresponsive(); });
    }
    self->unresponsive_line_->show();
    return G_SOURCE_REMOVE;
  }, this);
}

void WebViewBehaviour::reload_unresponsive() {
  if (unresponsive_timer_) g_source_remove(unresponsive_timer_);
  unresponsive_timer_ = 0;
  if (unresponsive_line_) unresponsive_line_->hide();
  // The stuck process would never carry out a reload: it is ended, and the
  // page loaded again in a new one.
  const std::string address = WebViewPage::of(view_).state().reload_address();
  webkit_web_view_terminate_web_process(view_);
  if (!address.empty()) WebViewPage::of(view_).load(address);
}

namespace {

LoadCause cause_of(const GError* error, const std::string& address) {
  if (!error) return LoadCause::Other;
  // No route out: whatever the error, the computer is offline, and the page
  // says so (a server on this computer itself needs no network).
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  g_autoptr(GInetAddress) ip = host ? g_inet_address_new_from_string(host) : nullptr;
  const bool local = host && (g_ascii_strcasecmp(host, "localhost") == 0 || (ip && g_inet_address_get_is_loopback(ip)));
  if (!local && error->domain != G_TLS_ERROR && !g_network_monitor_get_network_available(g_network_monitor_get_default()))
    return LoadCause::Offline;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return LoadCause::Refused;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return LoadCause::TimedOut;
  if (error->domain == G_RESOLVER_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
    return LoadCause::NameNotResolved;
  // Whether the site's refusal comes as "certificate required" or as an
  // alert the library words its own way depends on when in the handshake
  // it arrives; the user's own "no" is the sure sign.
  if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED) ||
      (error->domain == G_TLS_ERROR && certificate_declined_for(address)))
    return LoadCause::CertificateRequired;
  if (error->domain == G_TLS_ERROR) return LoadCause::Tls;
  return LoadCause::Other;
}

}  // namespace

void WebViewBehaviour::show_trouble(PageTrouble trouble, const std::string& message, const std::string& address,
                                    LoadCause cause, const std::string& proxy) {
  ErrorPageText text{trouble, message, address};
  text.cause = cause;
  text.proxy = proxy;
  show_trouble(std::move(text));
}

void WebViewBehaviour::show_trouble(ErrorPageText text) {
  const PageTrouble trouble = text.trouble;
  const std::string& address = text.address;
  // A page to go back to: the one the window showed before this failure (the
  // failed address itself becomes the current entry once its page is shown).
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  const char* current_uri = current ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  text.can_go_back = webkit_web_view_can_go_back(view_) ||
                     (trouble != PageTrouble::ProcessEndedAgain && current_uri && address != current_uri);
  text.home_address = options_.home_address;
  // Shown in place of the page under its own address: the window's address
  // stays the one that failed, and reloading it loads that address again.
  WebViewPage::of(view_).show_trouble(error_page_html(text), address);
  if (network_may_mend(text)) retry_when_online();
}

// How often the room in the data directory is looked at: one statfs, cheap
// enough to run all the time, and soon enough to catch a disk that fills
// while the user works.
constexpr guint kRoomSeconds = 2;

void WebViewBehaviour::watch_room() {
  check_room();
  // At a start on a full disk the engine would open the site's stored data,
  // fail, and delete it: the workspace waits for room instead, and opens by
  // itself once there is.
  if (disk_full_) WebViewPage::of(view_).hold_loads();
  room_timer_ = g_timeout_add_seconds(kRoomSeconds, +[](gpointer data) -> gboolean {
    static_cast<WebViewBehaviour*>(data)->check_room();
    return G_SOURCE_CONTINUE;
  }, this);
}

void WebViewBehaviour::check_room() {
  const bool full = room_is_low(free_bytes(*options_.data_dir));
  if (full == disk_full_) return;
  disk_full_ = full;
  WebViewPage& page = WebViewPage::of(view_);
  if (!full) {
    if (disk_line_) disk_line_->hide();
    if (page.loads_held()) page.release_loads();
    return;
  }
  const bool waiting = page.uri().empty();
  NoticeLine::Text text{waiting ? _("The disk is full. The workspace opens as soon as there is room: free some space "
                                    "on it.")
                                : _("The disk is full, so changes to your sign-in and the workspace's data may not be "
                                    "kept. Free some space on it."),
                        _("The disk is full"), ""};
  // Translators: a tooltip; %s is a folder.
  g_autofree gchar* where = g_strdup_printf(_("Folder: %s"), options_.data_dir->c_str());
  text.detail = where;
  if (!disk_line_) {
    disk_line_ = std::make_unique<NoticeLine>(box_, GTK_WIDGET(overlay_), text, 0);
    // Looks again at once rather than at the next turn of the watch.
    disk_line_->add_action(_("Try Again"), _("Look for room again"), [this] {
      disk_full_ = true;
      check_room();
      if (disk_full_) disk_line_->show();
    });
  } else {
    disk_line_->set_text(text);
  }
  disk_line_->show();
}

// While the shell's error page stands for a failure the network may mend,
// the page is tried again as soon as the desktop's network monitor reports a
// change (a cable plugged in, a Wi-Fi joined, a VPN up), and every so often
// besides, for what no monitor sees (a server back, a proxy that lets it
// through again). Without the user, and until a page commits.
constexpr guint kRetrySeconds = 30;

void WebViewBehaviour::retry_when_online() {
  if (!network_changed_) {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    network_changed_ = g_signal_connect(monitor, "network-changed",
                                        G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer data) {
                                          static_cast<WebViewBehaviour*>(data)->retry_trouble();
                                        }),
                                        this);
  }
  if (retry_timer_) g_source_remove(retry_timer_);
  retry_timer_ = g_timeout_add_seconds(kRetrySeconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<WebViewBehaviour*>(data);
    self->retry_timer_ = 0;
    self->retry_trouble();
    return G_SOURCE_REMOVE;
  }, this);
}

void WebViewBehaviour::stop_retrying() {
  if (retry_timer_) g_source_remove(retry_timer_);
  retry_timer_ = 0;
  if (network_changed_) g_signal_handler_disconnect(g_network_monitor_get_default(), network_changed_);
  network_changed_ = 0;
}

void WebViewBehaviour::retry_trouble() {
  // Only the shell's error page is tried again, and never over a load the
  // user (or anyone) has started meanwhile.
  if (!WebViewPage::of(view_).state().trouble_shown() || webkit_web_view_is_loading(view_)) return;
  WebViewPage::of(view_).reload();
}

gboolean WebViewBehaviour::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                          gpointer data) {
  // A navigation the guard refused changes nothing on display, not even to
  // say that it failed: the error page would stand at the other site's
  // address, one Enter from going there.
  if (WebViewPage::of(view).state().main_load_failed(uri ? uri : "") == FailureStep::Quiet) return TRUE;
  if (is_quiet_failure(error)) return FALSE;
  auto* self = static_cast<WebViewBehaviour*>(data);
  const std::string address = uri ? uri : "";
  LoadCause cause = cause_of(error, address);
  // A secure connection that failed after a certificate was given: the
  // site's refusal of it, most likely; trying again asks anew. Over TLS 1.3
  // the refusal may come after the handshake, as the connection closed.
  const bool cut = error->domain == G_TLS_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED) ||
                   g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE);
  if (cut && cause != LoadCause::Offline && forget_certificate_for(address)) cause = LoadCause::CertificateNotAccepted;
  // Through a proxy, these are the proxy's failures: shown once the
  // resolver has said, and not over a load started meanwhile.
  const bool proxy_may_be_at_fault = cause == LoadCause::Refused || cause == LoadCause::TimedOut ||
                                     cause == LoadCause::NameNotResolved || cause == LoadCause::Other;
  ErrorPageText text{PageTrouble::LoadFailed, error->message, address};
  text.cause = cause;
  if (proxy_may_be_at_fault) self->show_trouble_behind_proxy(std::move(text), true);
  else self->show_trouble(std::move(text));
  return TRUE;
}

gboolean WebViewBehaviour::on_tls_failed(WebKitWebView* view, gchar* uri, GTlsCertificate*,
                                         GTlsCertificateFlags errors, gpointer data) {
  if (WebViewPage::of(view).state().main_load_failed(uri ? uri : "") == FailureStep::Quiet) return TRUE;
  // No exception is ever added for the certificate: the page says the
  // connection is not trusted and offers no way to go on.
  ErrorPageText text{PageTrouble::Untrusted, certificate_problems_text(errors), uri ? uri : ""};
  text.certificate_problems = errors;
  static_cast<WebViewBehaviour*>(data)->show_trouble(std::move(text));
  return TRUE;
}

void WebViewBehaviour::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer data) {
  // Ended on purpose through the API: whoever did so decides what follows.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* self = static_cast<WebViewBehaviour*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri ? uri : "";
  const CrashAction action = self->crashes_.on_process_ended(CrashRecovery::Clock::now());
  if (action == CrashAction::NoticeAndReload && !address.empty()) {
    // The page comes back at once, beneath a notice line that says what
    // happened; the notice outlives the reload so it can be read.
    self->show_crash_notice();
    WebViewPage::of(view).load(address);
    return;
  }
  self->show_trouble(PageTrouble::ProcessEndedAgain, process_end_text(reason), address);
  self->show_crash_notice(true);
}

void WebViewBehaviour::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebViewBehaviour*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->progress_.started();
  if (event == WEBKIT_LOAD_FINISHED) self->progress_.ended();
}

void WebViewBehaviour::page_committed() {
  if (!WebViewPage::of(view_).state().trouble_shown()) stop_retrying();
  // The line about a link of another scheme belongs to the site whose link it was.
  if (scheme_notice_ && web_origin_of(committed()) != scheme_notice_origin_) scheme_notice_->hide();
  show_site();
  choose_canvas();
}

const std::string& WebViewBehaviour::committed() const { return WebViewPage::of(view_).uri(); }

// Before the engine: every key, and again each key the page left alone.
gboolean WebViewBehaviour::on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  on_input(widget, reinterpret_cast<GdkEvent*>(event), data);
  auto* view = WEBKIT_WEB_VIEW(widget);
  enable_spell_checking(webkit_web_view_get_context(view));
  const auto action = shortcut_for(chord_of(event), static_cast<WebViewBehaviour*>(data)->options_.zoom_keys);
  if (action != ShortcutAction::Back && action != ShortcutAction::Forward) {
    // A page that does not respond never hands a key back: the shell's own
    // keys are taken before the engine then.
    if (action == ShortcutAction::Nothing || webkit_web_view_get_is_web_process_responsive(view)) {
      static_cast<WebViewBehaviour*>(data)->tab_hand_off_.key_sent_to_page(event);
      return FALSE;
    }
    return static_cast<WebViewBehaviour*>(data)->run_shortcut(action);
  }
  const bool back = action == ShortcutAction::Back;
  dispatch_alt_arrow(view, back, [back](WebKitWebView* target) {
    if (back && webkit_web_view_can_go_back(target)) webkit_web_view_go_back(target);
    if (!back && webkit_web_view_can_go_forward(target)) webkit_web_view_go_forward(target);
  });
  return TRUE;
}

gboolean WebViewBehaviour::on_unhandled_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebViewBehaviour*>(data);
  auto action = shortcut_for(chord_of(event), self->options_.zoom_keys);
  if (action == ShortcutAction::Nothing) return FALSE;
  return self->run_shortcut(action);
}

gboolean WebViewBehaviour::on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer data) {
  auto* self = static_cast<WebViewBehaviour*>(data);
  // Without zoom, Ctrl+scroll is the engine's like any other scroll: it
  // reaches the page as a wheel event with ctrlKey and scrolls it.
  if (!(event->state & GDK_CONTROL_MASK) || self->options_.zoom_keys == ZoomKeys::Disabled) return FALSE;
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = 1;
  else if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH) {
    // A touchpad sends many small steps: one zoom step per notch's worth.
    self->wheel_zoom_ -= event->delta_y;
    if (std::fabs(self->wheel_zoom_) < 1.0) return TRUE;
    direction = self->wheel_zoom_ > 0 ? 1 : -1;
    self->wheel_zoom_ = 0;
  } else {
    return FALSE;  // sideways: the page's
  }
  dispatch_ctrl_wheel(WEBKIT_WEB_VIEW(widget), event->x, event->y, direction > 0,
                      (event->state & GDK_SHIFT_MASK) != 0, [direction](WebKitWebView* target) {
                        webkit_web_view_set_zoom_level(
                            target, next_zoom_level(webkit_web_view_get_zoom_level(target), direction));
                      });
  return TRUE;
}

bool WebViewBehaviour::run_shortcut(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::Reload:
    case ShortcutAction::HardReload:
      if (!webkit_web_view_get_is_web_process_responsive(view_)) {
        reload_unresponsive();
        return true;
      }
      WebViewPage::of(view_).reload(action == ShortcutAction::HardReload);
      return true;
    case ShortcutAction::ZoomIn:
    case ShortcutAction::ZoomOut: {
      const int direction = action == ShortcutAction::ZoomIn ? 1 : -1;
      webkit_web_view_set_zoom_level(view_, next_zoom_level(webkit_web_view_get_zoom_level(view_), direction));
      return true;
    }
    case ShortcutAction::ZoomReset:
      webkit_web_view_set_zoom_level(view_, 1.0);
      return true;
    case ShortcutAction::Find:
      open_find_bar();
      return true;
    case ShortcutAction::CloseFindOrStop:
      if (find_bar_ && find_bar_->is_open()) {
        find_bar_->close();
        return true;
      }
      if (!webkit_web_view_is_loading(view_)) return false;
      webkit_web_view_stop_loading(view_);
      return true;
    case ShortcutAction::Print:
      print(PrintRequest::Keyboard, nullptr);
      return true;
    case ShortcutAction::Back:
    case ShortcutAction::Forward:  // taken before the engine, in on_key
    case ShortcutAction::ShowDownloads:  // the downloads area's own
    case ShortcutAction::Nothing:
      break;
  }
  return false;
}

void WebViewBehaviour::open_find_bar() {
  if (!find_bar_) find_bar_ = std::make_unique<FindBar>(overlay_, view_);
  find_bar_->open();
}

void WebViewBehaviour::print(PrintRequest request, WebKitPrintOperation* page_operation) {
  if (!may_print(request, print_dialog_open_, activation_, UserActivation::Clock::now())) return;
  GRef<WebKitPrintOperation> operation = page_operation ? GRef<WebKitPrintOperation>::retain(page_operation)
                                                        : GRef<WebKitPrintOperation>(webkit_print_operation_new(view_));
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  // The dialog is modal to the window and runs a loop of its own until the
  // user closes it, or until the window is closed, which ends it: this
  // object may be gone by the time it returns.
  print_dialog_open_ = true;
  std::shared_ptr<bool> alive = alive_;
  webkit_print_operation_run_dialog(operation.get(), GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  if (*alive) print_dialog_open_ = false;
}

gboolean WebViewBehaviour::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  // window.print(): the page gets a dialog only as the answer to the user's
  // own click or key in it, one per activation. Handled either way, so the
  // engine never opens a dialog of its own.
  static_cast<WebViewBehaviour*>(data)->print(PrintRequest::Page, operation);
  return TRUE;
}

gboolean WebViewBehaviour::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  // Only events from the display system: the engine's and our own
  // synthetic events to the page never reach this widget's handlers.
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_KEY_PRESS) {
    const auto now = UserActivation::Clock::now();
    static_cast<WebViewBehaviour*>(data)->activation_.note_input(now);
    program_activation().note_input(now);
  }
  return FALSE;
}

void WebViewBehaviour::show_site() {
  std::optional<SiteIdentity> site = site_identity(committed(), false);
  bool foreign = role_ == ViewRole::Popup;
  if (role_ == ViewRole::Described)
    foreign = !options_.workspace_origin.empty() && outside_workspace(committed(), options_.workspace_origin);
  if (foreign && site) {
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors{};
    const bool tls_valid = webkit_web_view_get_tls_info(view_, &certificate, &errors) && certificate && errors == 0;
    site = site_identity(committed(), tls_valid);
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  if (foreign && role_ == ViewRole::Described && !foreign_ && window) {
    const char* title = gtk_window_get_title(window);
    home_title_ = title ? title : "";
  }
  if (!foreign && foreign_ && window) gtk_window_set_title(window, home_title_.c_str());
  foreign_ = foreign;
  if (!foreign) {
    if (origin_bar_) origin_bar_->hide();
    return;
  }
  if (!origin_bar_) {
    origin_bar_ = std::make_unique<OriginBar>(box_);
    // Only a window whose home is the workspace: a pop-up's page is never
    // the workspace's, and closing it is its way back.
    if (role_ == ViewRole::Described && !options_.home_address.empty())
      origin_bar_->offer_way_home([this] { WebViewPage::of(view_).load(options_.home_address); });
  }
  origin_bar_->show(site ? *site : identity_of_other(committed()));
  update_title();
}

void WebViewBehaviour::choose_canvas() {
  // Pop-ups keep the engine's default light canvas from the start.
  if (role_ != ViewRole::Described) return;
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
  const bool other_site = foreign_ && classify_scheme(committed()) == SchemeClass::Web;
  const bool light = wants_light_canvas(other_site, status, WebViewPage::of(view_).state().trouble_shown());
  if (light == light_canvas_) return;
  light_canvas_ = light;
  // Set at the commit: the engine paints it with the new document's first
  // frame, so the window shows no light frame before it. The colour it
  // replaces (the window's description's, or what a command set since) is
  // what comes back.
  if (light) {
    webkit_web_view_get_background_color(view_, &home_canvas_);
    static const GdkRGBA kLight{1, 1, 1, 1};
    webkit_web_view_set_background_color(view_, &kLight);
  } else {
    webkit_web_view_set_background_color(view_, &home_canvas_);
  }
}

void WebViewBehaviour::update_title() {
  if (!foreign_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (!GTK_IS_WINDOW(toplevel)) return;
  auto site = site_identity(committed(), false);
  const std::string shown = site ? site->shown : identity_of_other(committed()).shown;
  const char* title = webkit_web_view_get_title(view_);
  gtk_window_set_title(GTK_WINDOW(toplevel), foreign_window_title(title ? title : "", shown).c_str());
}

void WebViewBehaviour::on_title(WebKitWebView*, GParamSpec*, gpointer data) {
  static_cast<WebViewBehaviour*>(data)->update_title();
}

bool WebViewBehaviour::take_external_link(const std::string& uri, WebKitNavigationAction* action) {
  // The engine's word that a gesture started it, and input the program
  // really received: a page cannot open the mail program on its own.
  if (!webkit_navigation_action_is_user_gesture(action) ||
      !program_activation().active(UserActivation::Clock::now()))
    return true;
  auto opened = open_with_default_handler(uri);
  if (opened) return true;
  g_autofree gchar* scheme = g_uri_parse_scheme(uri.c_str());
  std::string name = scheme ? scheme : "";
  if (name.size() > 32) name = name.substr(0, 32) + "…";
  // Translators: %s is the scheme of a link, such as mailto or tel.
  g_autofree gchar* line = g_strdup_printf(_("No application on this computer can open “%s” links."), name.c_str());
  // A line of its own above the page, like the other notices, rather than
  // over the page's top; one line, updated by the next such link.
  NoticeLine::Text text{line, _("No application for this link"), opened.error().message};
  if (!scheme_notice_) scheme_notice_ = std::make_unique<NoticeLine>(box_, GTK_WIDGET(overlay_), text, 0);
  else scheme_notice_->set_text(text);
  scheme_notice_->show();
  scheme_notice_origin_ = web_origin_of(committed());
  return true;
}

gboolean WebViewBehaviour::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebViewBehaviour*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // The guard first: a refused navigation shows nothing, not even its
    // error. Only the response tells whether a navigation was the main
    // frame's.
    if (self->guard_ && self->guard_->refuse_response(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // An error status with nothing the engine can show is not committed: the
    // window shows the shell's error page instead, as for a load that failed.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
        self->show_error_response(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = target ? target : "";
  if (classify_scheme(uri) == SchemeClass::External) {
    // The engine cannot show these; the page stays where it is.
    webkit_policy_decision_ignore(decision);
    return self->take_external_link(uri, action);
  }
  // Described windows only: a pop-up's own page is always another site's,
  // and its navigations have rules of their own.
  if (self->guard_) self->guard_->note_navigation(action);
  return FALSE;
}

gboolean WebViewBehaviour::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                           WebKitHitTestResult*, gpointer data) {
  trim_context_menu(menu, static_cast<WebViewBehaviour*>(data)->options_.developer_tools);
  return FALSE;
}

GtkWidget* WebViewBehaviour::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  WebKitWebView* popup = static_cast<WebViewBehaviour*>(data)->popups_.create(view, action);
  return popup ? GTK_WIDGET(popup) : nullptr;
}

}  // namespace zm
