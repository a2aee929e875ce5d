/*
 * Connects the page side of the bridge to the host. Scripts injected into every frame post one
 * string per invocation, which is split into its parts and passed to the handler with a callback
 * that carries the answer back. A second path runs per commit: a local top-level document gets a
 * fresh secret, kept as object data on the web view and sent into the bridge world. The claims in
 * later messages are compared with that same slot, so each new commit invalidates what the
 * previous document held.
 */
#include "shell/bridge/bridge.h"

#include <sys/random.h>

#include <cerrno>
#include <memory>

#include "shell/bridge/access_decision.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/page/web_view_page.h"
#include "base/fatal.h"
#include "base/gobject_ptr.h"

namespace zm {

namespace {

// Gives back the reference `on_script_message` takes on a reply, once the last copy of the answer
// callback is gone.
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
    // Only the first three line feeds divide; later ones stay part of the page's message. If one
    // is missing, npos carries through to `secret_end` and the fields stay empty, yet the handler
    // is still called.
    const size_t url_end = whole.find('\n');
    const size_t token_end = url_end == std::string_view::npos ? url_end : whole.find('\n', url_end + 1);
    const size_t secret_end = token_end == std::string_view::npos ? token_end : whole.find('\n', token_end + 1);
    if (secret_end != std::string_view::npos) {
      message.frame_url = std::string(whole.substr(0, url_end));
      message.document = std::string(whole.substr(url_end + 1, token_end - url_end - 1));
      message.local_secret = std::string(whole.substr(token_end + 1, secret_end - token_end - 1));
      message.message = std::string(whole.substr(secret_end + 1));
    }
  }
  // The answer may come after this function has returned, so the callback keeps its own references
  // to the context and the reply. The shared_ptr keeps the lambda copyable, which std::function
  // demands.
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

constexpr char kLocalSecretKey[] = "zm-local-secret";

std::string draw_secret() {
  unsigned char bytes[16];
  // getrandom(2) through GLib's own source is not promised; the kernel's is.
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked: `got` advances by what came and the loop asks
  // for the rest. An interrupted call (EINTR) is simply repeated.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
    else if (errno != EINTR) fatal("no random bytes for a local document's secret");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  // High half first: 0x3a becomes "3a", so 16 bytes make 32 characters, none of them a line feed
  // that would upset the message's layout.
  for (unsigned char byte : bytes) secret += {kHex[byte >> 4], kHex[byte & 15]};
  return secret;
}

}  // namespace

void hand_out_local_secrets(WebKitWebView* web_view) {
  WebViewPage::of(web_view).on_commit([web_view](const std::string& uri) {
    if (classify_page_url(uri) != PageOrigin::Local) {
      // With the slot cleared, `holds_local_secret` refuses every claim, including the secret of a
      // local document shown before.
      g_object_set_data(G_OBJECT(web_view), kLocalSecretKey, nullptr);
      return;
    }
    auto* secret = new std::string(draw_secret());
    // The web view now owns the string, and deletes it when a later commit replaces or clears it.
    // It is stored before the script is sent, so a message carrying the secret finds it in place.
    g_object_set_data_full(G_OBJECT(web_view), kLocalSecretKey, secret,
                           +[](gpointer data) { delete static_cast<std::string*>(data); });
    run_in_bridge_world(web_view, local_secret_script(*secret));
  });
}

bool holds_local_secret(WebKitWebView* web_view, const std::string& claimed) {
  const auto* secret = static_cast<const std::string*>(g_object_get_data(G_OBJECT(web_view), kLocalSecretKey));
  // An empty claim, as sent by frames without a secret, already fails here: 0 characters against
  // 32.
  if (!secret || claimed.size() != secret->size()) return false;
  // Compared in full whatever differs first: the time taken says nothing of it.
  unsigned char differs = 0;
  for (size_t i = 0; i < claimed.size(); ++i) differs |= static_cast<unsigned char>(claimed[i] ^ (*secret)[i]);
  return differs == 0;
}

void watch_documents(WebKitWebView* web_view, std::function<void()> on_new_document) {
  WebViewPage::of(web_view).on_commit([on_new_document = std::move(on_new_document)](const std::string&) {
    on_new_document();
  });
}

// Returns before the script has run; with no callback given, neither its result nor a script error
// is reported.
void run_in_bridge_world(WebKitWebView* web_view, const std::string& script) {
  webkit_web_view_evaluate_javascript(web_view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace zm
