#include "shell/browsing/popup_windows.h"

#include <algorithm>
#include <utility>

#include "shell/bridge/access_decision.h"
#include "shell/bridge/bridge.h"
#include "shell/bridge/bridge_message.h"
#include "shell/browsing/popup_rule.h"
#include "shell/browsing/web_view_behaviour.h"
#include "shell/bridge/command_dispatch.h"
#include "shell/browsing/site_identity.h"
#include "shell/window/web_view.h"
#include "shell/permissions/permission_guard.h"
#include "shell/window/close_path.h"
#include "shell/window/close_requests.h"
#include "shell/window/close_rule.h"
#include "shell/window/fullscreen_hold.h"

namespace zm {
namespace {

// A size for pop-ups that ask for none, and the bounds of what a page may ask.
constexpr int kDefaultWidth = 900, kDefaultHeight = 700;
constexpr int kMinWidth = 320, kMinHeight = 240;
constexpr int kMaxWidth = 1600, kMaxHeight = 1200;

// Pop-ups show remote pages, and whatever origin they reach they are granted
// no command: every invocation is answered with the access refusal, without
// consulting the grants, which are keyed by the labels of described windows.
void refuse_every_command(BridgeMessage message, BridgeAnswer answer) {
  // Only the front of the message is read: the id, so the call settles, and
  // the name, of which the refusal echoes a bounded prefix.
  const InvocationHead head = read_invocation_head(message.message);
  Json reply{{"id", head.id},
             {"ok", false},
             {"error", head.malformed ? *head.malformed : refusal_message(head.command_text)}};
  answer(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// One pop-up: a native window around a related web view. The window owns its
// widgets; this record only listens to them and is dropped by its owner when
// the window is destroyed.
class PopupWindows::Popup {
 public:
  Popup(PopupWindows& owner, WebKitWebView* view, GtkWidget* content, GtkWindow* opener_window,
        const std::string& first_title)
      : owner_(owner), view_(view), content_(content) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, kDefaultWidth, kDefaultHeight);
    // Named by the site it is about to show until its page commits, never
    // by the program; the page's behaviour keeps the title from then on.
    gtk_window_set_title(window_, first_title.c_str());
    if (opener_window) {
      // The program's icon, and over the window that opened it, as the
      // dialog of that window it is.
      GList* icons = gtk_window_get_icon_list(opener_window);
      gtk_window_set_icon_list(window_, icons);
      g_list_free(icons);
      gtk_window_set_transient_for(window_, opener_window);
      gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    }
    gtk_container_add(GTK_CONTAINER(window_), content);
    gtk_widget_show(GTK_WIDGET(view_));
    // The same hold on closing during a page's fullscreen as a described
    // window's, and the same one close path from every side: the window
    // manager, the page's window.close(), its opener closing, the program's end.
    fullscreen_ = std::make_unique<FullscreenHold>(window_, view_);
    // A pop-up's page closing itself takes the whole window, as any other way.
    close_path_ = std::make_unique<ClosePath>(window_, *fullscreen_,
                                              ClosePath::Ends{{},
                                                              [this] {
                                                                close_dependents(window_);
                                                                gtk_widget_destroy(GTK_WIDGET(window_));  // deletes this
                                                              },
                                                              {}});
    take_close_requests(window_);
    mark_as_dependent(window_, [this] { close_path_->close(CloseWay::DestroyCommand); });

    g_signal_connect(view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_page_close), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "destroy", G_CALLBACK(on_view_destroy), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroy), this);
  }

  // After the window has gone, or at the program's end with the window still there.
  ~Popup() {
    const bool in_transition = fullscreen_->in_transition();
    fullscreen_->forget();
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    if (!window_) return;
    g_signal_handlers_disconnect_by_data(window_, this);
    if (next_close_step(CloseWay::ProgramExit, in_transition) != CloseStep::Go) return;
    if (view_) end_web_view(view_, content_, *fullscreen_);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }

 private:
  static void on_ready_to_show(WebKitWebView* view, gpointer data) {
    auto* self = static_cast<Popup*>(data);
    GdkRectangle asked{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
    // The page may ask for a size, within reason; where the window goes is
    // the window manager's choice.
    if (asked.width > 0 && asked.height > 0)
      gtk_window_set_default_size(self->window_, std::clamp(asked.width, kMinWidth, kMaxWidth),
                                  std::clamp(asked.height, kMinHeight, kMaxHeight));
    gtk_window_present(self->window_);
  }

  // window.close() from the pop-up's page, which the engine allows for
  // windows a script opened: the whole native window goes.
  static void on_page_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<Popup*>(data);
    if (self->window_) self->close_path_->close(CloseWay::ViewClose);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && popup_may_navigate(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void on_view_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Popup*>(data);
    g_signal_handlers_disconnect_by_data(self->view_, self);
    self->view_ = nullptr;
  }

  static void on_window_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Popup*>(data);
    self->close_path_.reset();
    self->fullscreen_->forget();
    // Before GTK destroys the window's children: the view may have to be kept.
    if (WebKitWebView* view = std::exchange(self->view_, nullptr)) {
      g_signal_handlers_disconnect_by_data(view, self);
      end_web_view(view, self->content_, *self->fullscreen_);
    }
    g_signal_handlers_disconnect_by_data(self->window_, self);
    self->window_ = nullptr;
    self->owner_.forget(self);  // deletes self
  }

  PopupWindows& owner_;
  WebKitWebView* view_;         // owned by the window; nulled when destroyed
  GtkWidget* content_;          // the view's outermost wrapper, which the window packs
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list; nulled when destroyed
  std::unique_ptr<FullscreenHold> fullscreen_;
  std::unique_ptr<ClosePath> close_path_;
};

PopupWindows::PopupWindows(BrowsingOptions options, std::vector<PageScript> page_scripts,
                           std::vector<NotificationOrigin> notification_origins)
    : options_(std::move(options)),
      page_scripts_(std::move(page_scripts)),
      notification_origins_(std::move(notification_origins)) {}

PopupWindows::~PopupWindows() {
  // Each record destroys its window; the window's destroy handler is already
  // disconnected by then, so nothing calls back into a vector being cleared.
  std::vector<std::unique_ptr<Popup>> closing = std::move(popups_);
  closing.clear();
}

WebKitUserContentManager* PopupWindows::content() {
  if (content_) return content_.get();
  content_ = GRef<WebKitUserContentManager>(webkit_user_content_manager_new());
  install_bridge(content_.get(), refuse_every_command);
  add_page_scripts(content_.get(), page_scripts_);
  return content_.get();
}

WebKitWebView* PopupWindows::create(WebKitWebView* opener, WebKitNavigationAction* action) {
  const char* opener_uri = webkit_web_view_get_uri(opener);
  const char* target_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  PopupRequest request{opener_uri ? opener_uri : "", target_uri ? target_uri : "", popups_.size(),
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED};
  if (decide_popup(request, options_.popup_origins, options_.max_popups) != PopupVerdict::Open) return nullptr;

  // Related to the opener: the same web process and session, so cookies,
  // storage and window.opener are shared. Its own content manager gives it
  // the refusing bridge instead of the opener's.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                            webkit_web_view_get_settings(opener), "user-content-manager",
                                            content(), nullptr));
  // The engine's default white stays behind pages that paint no background
  // of their own: pop-ups show other sites, drawn for a light page.
  guard_popup_permissions(view, notification_origins_);
  // Its bridge refuses everything; a local page in it still gets its
  // secret, so its calls are answered rather than left waiting for one.
  hand_out_local_secrets(view);
  GtkWidget* packed = WebViewBehaviour::attach(view, options_, *this, ViewRole::Popup);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(opener));
  auto site = site_identity(request.target_url, false);
  popups_.push_back(std::make_unique<Popup>(*this, view, packed,
                                            GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                            site ? site->shown : std::string()));
  return view;
}

void PopupWindows::forget(Popup* popup) {
  std::erase_if(popups_, [popup](const auto& held) { return held.get() == popup; });
}

}  // namespace zm
