#include "shell/browsing/navigation_guard.h"

#include <string>

#include "shell/bridge/bridge_scripts.h"
#include "shell/browsing/popup_windows.h"
#include "shell/page/web_view_page.h"

namespace zm {
namespace {

// How long after the user's input a redirect chain still counts as the
// navigation the input started: sign-in chains take a few hops and servers
// take their time.
constexpr std::chrono::seconds kRedirectGestureWindow{10};

// Reports, from the bridge's own world, the origin of every frame document
// that starts below the top one: the page cannot see or stop it, and it runs
// before any of the frame's own script, so the report reaches the shell
// before anything that frame does.
constexpr char kFrameReporter[] = "zelvoFrameOrigin";

std::string frame_report_script() {
  return std::string(R"js((() => {
  if (window === window.top) return;
  let origin = 'null';
  try { origin = String(window.location.origin); } catch (_) {}
  window.webkit.messageHandlers.)js") +
         kFrameReporter + ".postMessage(origin);\n})();";
}

NavigationKind kind_of(WebKitNavigationType type) {
  if (type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) return NavigationKind::BackForward;
  if (type == WEBKIT_NAVIGATION_TYPE_RELOAD || type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
    return NavigationKind::Reload;
  return NavigationKind::Other;
}

}  // namespace

UserActivation& program_activation() {
  static UserActivation activation;
  return activation;
}

NavigationGuard::NavigationGuard(WebKitWebView* view, PopupWindows& popups) : view_(view), popups_(popups) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
      frame_report_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kFrameReporter, kBridgeWorld);
  g_signal_connect(content, (std::string("script-message-received::") + kFrameReporter).c_str(),
                   G_CALLBACK(on_frame_origin), this);
  content_ = GRef<WebKitUserContentManager>::retain(content);
}

NavigationGuard::~NavigationGuard() { g_signal_handlers_disconnect_by_data(content_.get(), this); }

void NavigationGuard::note_navigation(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = webkit_uri_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const auto now = UserActivation::Clock::now();
  NavigationAsk ask;
  ask.target = target ? target : "";
  ask.referrer = referrer ? referrer : "";
  ask.redirect = webkit_navigation_action_is_redirect(action);
  // A redirect is judged as the navigation that started its chain: the
  // engine keeps that one's referrer and gesture on every hop, and the
  // program's input may be a little older by the last hop.
  const bool input = ask.redirect ? program_activation().input_within(now, kRedirectGestureWindow)
                                  : program_activation().active(now);
  ask.gesture = webkit_navigation_action_is_user_gesture(action) && input;
  ask.kind = kind_of(webkit_navigation_action_get_navigation_type(action));
  // The engine moves the view's address to a main-frame redirect's target
  // before it asks about the hop; a frame's redirect leaves it alone.
  const char* shown = webkit_web_view_get_uri(view_);
  ask.main_frame_hop = ask.redirect && shown && ask.target == shown;
  ask.popups_open = popups_.open_count();
  WebViewPage::of(view_).state().decide(ask);
}

bool NavigationGuard::refuse_response(WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  PageState& state = WebViewPage::of(view_).state();
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    state.frame_response(uri ? uri : "");
    return false;
  }
  // One the guard refused does not commit: the page on display stays.
  return state.main_response(uri ? uri : "") == ResponseStep::Refuse;
}

void NavigationGuard::on_frame_origin(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<NavigationGuard*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  g_autofree gchar* origin = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  WebViewPage::of(self->view_).state().frame_reported(origin ? std::optional<std::string>(origin) : std::nullopt);
}

}  // namespace zm
