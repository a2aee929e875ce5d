#include "shell/bridge/bridge.h"

#include <memory>

#include "shell/bridge/bridge_scripts.h"
#include "base/gobject_ptr.h"

namespace zm {

namespace {

struct ReplyDeleter {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& on_message = *static_cast<BridgeHandler*>(data);
  // Only our relay can post here, but the message still carries page data:
  // anything but the expected shape is answered with nothing useful.
  BridgeMessage message;
  if (jsc_value_is_string(value)) {
    g_autofree gchar* text = jsc_value_to_string(value);
    std::string_view whole(text ? text : "");
    const size_t url_end = whole.find('\n');
    const size_t token_end = url_end == std::string_view::npos ? url_end : whole.find('\n', url_end + 1);
    if (token_end != std::string_view::npos) {
      message.frame_url = std::string(whole.substr(0, url_end));
      message.document = std::string(whole.substr(url_end + 1, token_end - url_end - 1));
      message.message = std::string(whole.substr(token_end + 1));
    }
  }
  auto context = GRef<JSCContext>::retain(jsc_value_get_context(value));
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), ReplyDeleter{});
  on_message(std::move(message), [context, held](const std::string& answer) {
    g_autoptr(JSCValue) result = jsc_value_new_string(context.get(), answer.c_str());
    webkit_script_message_reply_return_value(held.get(), result);
  });
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, BridgeHandler on_message) {
  g_autoptr(WebKitUserScript) page = webkit_user_script_new(
      bridge_page_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  g_autoptr(WebKitUserScript) relay = webkit_user_script_new_for_world(
      bridge_relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, page);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
  // The handler lives as long as the content manager.
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
      G_CALLBACK(on_script_message), new BridgeHandler(std::move(on_message)),
      [](gpointer data, GClosure*) { delete static_cast<BridgeHandler*>(data); }, GConnectFlags(0));
}

namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  if (load_event == WEBKIT_LOAD_COMMITTED) (*static_cast<std::function<void()>*>(data))();
}

}  // namespace

void watch_documents(WebKitWebView* web_view, std::function<void()> on_new_document) {
  g_signal_connect_data(
      web_view, "load-changed", G_CALLBACK(on_load_changed),
      new std::function<void()>(std::move(on_new_document)),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
}

void run_in_bridge_world(WebKitWebView* web_view, const std::string& script) {
  webkit_web_view_evaluate_javascript(web_view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace zm
