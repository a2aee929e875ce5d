#include "shell/page/web_view_page.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zm {
namespace {

constexpr char kKey[] = "zm-web-view-page";

}  // namespace

WebViewPage& WebViewPage::of(WebKitWebView* view) {
  if (auto* page = static_cast<WebViewPage*>(g_object_get_data(G_OBJECT(view), kKey))) return *page;
  auto* page = new WebViewPage(view);
  g_object_set_data_full(G_OBJECT(view), kKey, page, +[](gpointer data) { delete static_cast<WebViewPage*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), page);
  return *page;
}

void WebViewPage::load(const std::string& address) {
  if (held_) {
    waiting_ = address;
    return;
  }
  state_.shell_starts(address);
  webkit_web_view_load_uri(view_, address.c_str());
}

void WebViewPage::release_loads() {
  held_ = false;
  if (auto address = std::exchange(waiting_, std::nullopt)) load(*address);
}

void WebViewPage::reload(bool bypass_cache) {
  // The load that waits is the one a reload would ask for.
  if (held_) return;
  // The engine would reload the shell's error page from its own copy, and
  // has nothing to reload before a first commit: the user means the address.
  if (state_.reload_loads_afresh()) {
    const std::string address = state_.reload_address();
    if (!address.empty()) load(address);
    return;
  }
  // What the engine reloads: its current entry, which a page's pushState
  // may have moved away from the committed address.
  const char* current = webkit_web_view_get_uri(view_);
  state_.shell_starts(current ? current : state_.uri());
  if (bypass_cache) webkit_web_view_reload_bypass_cache(view_);
  else webkit_web_view_reload(view_);
}

void WebViewPage::show_trouble(const std::string& html, const std::string& address) {
  state_.shell_shows_trouble(address);
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.empty() ? "about:blank" : address.c_str(),
                                      nullptr);
}

void WebViewPage::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* page = static_cast<WebViewPage*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    page->state_.main_load_started();
    return;
  }
  // At the commit the view's address is the new document's own; before it,
  // during a provisional load, it may still name the old one.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  const CommitStep step = page->state_.committed(uri ? uri : "", webkit_web_view_can_go_back(view));
  // A listener may add listeners (they hear the next commit) or forget any
  // (a forgotten one is not called again, even in this round).
  const auto round = page->listeners_;
  for (const auto& [token, listener] : round) {
    const bool kept = std::ranges::any_of(page->listeners_, [&](const auto& entry) { return entry.first == token; });
    if (kept) (*listener)(page->state_.uri());
  }
  // A refused engine document (a page blanking the window) is taken back.
  std::visit(
      [&](const auto& what) {
        using Step = std::decay_t<decltype(what)>;
        if constexpr (std::is_same_v<Step, GoBack>) webkit_web_view_go_back(view);
        if constexpr (std::is_same_v<Step, LoadAgain>) webkit_web_view_load_uri(view, what.address.c_str());
      },
      step);
}

unsigned WebViewPage::on_commit(Listener listener) {
  listeners_.emplace_back(++last_token_, std::make_shared<Listener>(std::move(listener)));
  return last_token_;
}

void WebViewPage::forget(unsigned token) {
  std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace zm
