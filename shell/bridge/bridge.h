#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zm {

// The page end of the command bridge for one web view. Installs the page
// script and the relay into the view's own content manager, and hands each
// invocation to `on_message` with the calling frame's URL as the relay read
// it in our isolated world, never as the page claims it.
struct BridgeMessage {
  std::string frame_url;
  std::string document;      // the calling document's token
  std::string local_secret;  // what the relay holds of the local document's secret; empty for others
  std::string message;       // the page's invocation, JSON text
};

// Answers one invocation with JSON text; may be called later, once.
using BridgeAnswer = std::function<void(const std::string& answer_json)>;
using BridgeHandler = std::function<void(BridgeMessage, BridgeAnswer)>;

void install_bridge(WebKitUserContentManager* content, BridgeHandler on_message);

// Calls `on_new_document` whenever the view's main frame commits to a new
// document: every document the view showed before is then gone, frames
// included. Lives as long as the view.
void watch_documents(WebKitWebView* web_view, std::function<void()> on_new_document);

// Hands each local top-level document the view commits to a secret of its
// own: drawn in this process after the commit and given to the document's
// bridge world only (never to the page's), a new one for every document. The
// relay sends it with every message of a local frame of that document.
// Lives as long as the view.
void hand_out_local_secrets(WebKitWebView* web_view);

// Whether `claimed` is the secret of the view's current top-level document,
// which is local; false for every claim while the document is not local.
bool holds_local_secret(WebKitWebView* web_view, const std::string& claimed);

// Runs a script in the bridge's isolated world of the view's main frame.
void run_in_bridge_world(WebKitWebView* web_view, const std::string& script);

}  // namespace zm
