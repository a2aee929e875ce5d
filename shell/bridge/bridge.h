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
  std::string document;  // the calling document's token
  std::string message;   // the page's invocation, JSON text
};

// Answers one invocation with JSON text; may be called later, once.
using BridgeAnswer = std::function<void(const std::string& answer_json)>;
using BridgeHandler = std::function<void(BridgeMessage, BridgeAnswer)>;

void install_bridge(WebKitUserContentManager* content, BridgeHandler on_message);

// Calls `on_new_document` whenever the view's main frame commits to a new
// document: every document the view showed before is then gone, frames
// included. Lives as long as the view.
void watch_documents(WebKitWebView* web_view, std::function<void()> on_new_document);

// Runs a script in the bridge's isolated world of the view's main frame.
void run_in_bridge_world(WebKitWebView* web_view, const std::string& script);

}  // namespace zm
