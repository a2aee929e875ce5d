#include "shell/page/committed_page.h"

#include <algorithm>

namespace zm {
namespace {

constexpr char kKey[] = "zm-committed-page";

}  // namespace

CommittedPage& CommittedPage::of(WebKitWebView* view) {
  if (auto* page = static_cast<CommittedPage*>(g_object_get_data(G_OBJECT(view), kKey))) return *page;
  auto* page = new CommittedPage();
  g_object_set_data_full(G_OBJECT(view), kKey, page, +[](gpointer data) { delete static_cast<CommittedPage*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), page);
  return *page;
}

void CommittedPage::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // At the commit the view's address is the new document's own; before it,
  // during a provisional load, it already names a document that does not
  // exist yet.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* page = static_cast<CommittedPage*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  page->uri_ = uri ? uri : "";
  page->shell_load_ = false;
  // A listener may add listeners (they hear the next commit) or forget any
  // (a forgotten one is not called again, even in this round).
  const auto round = page->listeners_;
  for (const auto& [token, listener] : round) {
    const bool kept = std::ranges::any_of(page->listeners_, [&](const auto& entry) { return entry.first == token; });
    if (kept) (*listener)(page->uri_);
  }
}

unsigned CommittedPage::on_commit(Listener listener) {
  listeners_.emplace_back(++last_token_, std::make_shared<Listener>(std::move(listener)));
  return last_token_;
}

void CommittedPage::forget(unsigned token) {
  std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace zm
