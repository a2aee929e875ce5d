#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/page/page_state.h"

namespace zm {

// One web view's page state, fed by the engine's signals in the shell's own
// process: every decision about "the page on display" (the command bridge,
// permissions, downloads, the navigation guard, the window) reads this one
// record, so they never disagree about which document that is, and none of
// them asks the page. The shell's own loads go through here too, so that
// the state knows them for the shell's.
class WebViewPage {
 public:
  using Listener = std::function<void(const std::string& uri)>;

  // The view's record, made on first use and kept as long as the view.
  static WebViewPage& of(WebKitWebView* view);

  // The committed address; empty before the first commit.
  const std::string& uri() const { return state_.uri(); }
  PageState& state() { return state_; }
  const PageState& state() const { return state_; }

  // The shell's own loads: the first one, one after a crash or a hang,
  // stopping a view that is kept.
  void load(const std::string& address);
  // F5, Ctrl+R and Try Again: the page on display again, or the address
  // that failed under the shell's error page, or (nothing committed yet)
  // the first address the shell loaded.
  void reload(bool bypass_cache = false);
  // The shell's error page for `address`, shown under that address.
  void show_trouble(const std::string& html, const std::string& address);

  // While held, the shell's own loads wait (the last one asked for is kept)
  // instead of reaching the engine: at a start on a full disk, the engine
  // would delete the site's stored data it cannot open. Releasing carries
  // out the one that waited.
  void hold_loads() { held_ = true; }
  bool loads_held() const { return held_; }
  void release_loads();

  // Calls `listener` at each commit once the record holds the new address,
  // in the order the listeners were added, until it is forgotten or the view
  // goes. The token forgets it: whoever outlives the view's widget but not
  // the view (its widget's destroy comes first) must forget its listener.
  unsigned on_commit(Listener listener);
  void forget(unsigned token);

  WebViewPage(const WebViewPage&) = delete;
  WebViewPage& operator=(const WebViewPage&) = delete;

 private:
  explicit WebViewPage(WebKitWebView* view) : view_(view) {}
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  WebKitWebView* view_;  // owns this record
  PageState state_;
  bool held_ = false;
  std::optional<std::string> waiting_;  // the load asked for while held
  unsigned last_token_ = 0;
  std::vector<std::pair<unsigned, std::shared_ptr<Listener>>> listeners_;
};

}  // namespace zm
