#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zm {

// What the shell's own process knows of the document a web view's main frame
// shows: the address the engine reported when that document committed. Every
// decision about "the page on display" (the command bridge, permissions,
// downloads, the site rules, the window) reads this one record, so they never
// disagree about which document that is, and none of them asks the page.
class CommittedPage {
 public:
  using Listener = std::function<void(const std::string& uri)>;

  // The view's record, made on first use and kept as long as the view.
  static CommittedPage& of(WebKitWebView* view);

  // The committed address; empty before the first commit.
  const std::string& uri() const { return uri_; }

  // Said just before the shell itself starts a load (the first one, a
  // reload the user asked for, one after a crash): until the next commit the
  // load under way is the shell's, and its redirects are not a page's
  // navigations.
  void shell_starts_load() { shell_load_ = true; }
  bool shell_load_under_way() const { return shell_load_; }

  // Calls `listener` at each commit once the record holds the new address,
  // in the order the listeners were added, until it is forgotten or the view
  // goes. The token forgets it: whoever outlives the view's widget but not
  // the view (its widget's destroy comes first) must forget its listener.
  unsigned on_commit(Listener listener);
  void forget(unsigned token);

  CommittedPage(const CommittedPage&) = delete;
  CommittedPage& operator=(const CommittedPage&) = delete;

 private:
  CommittedPage() = default;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  std::string uri_;
  bool shell_load_ = false;
  unsigned last_token_ = 0;
  std::vector<std::pair<unsigned, std::shared_ptr<Listener>>> listeners_;
};

}  // namespace zm
