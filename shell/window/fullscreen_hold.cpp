#include "shell/window/fullscreen_hold.h"

#include <algorithm>
#include <utility>

#include "base/gobject_ptr.h"
#include "shell/window/monitor_geometry.h"
#include "shell/window/close_rule.h"
#include "shell/page/web_view_page.h"

namespace zm {

FullscreenHold::FullscreenHold(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  // The engine makes the window fullscreen for the page by itself; the
  // handlers only note it and let it go ahead.
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(on_enter), this);
  g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(on_leave), this);
  // Connected before the owner's own handler, which then reads the state
  // as it is after this event.
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
}

FullscreenHold::~FullscreenHold() {
  *alive_ = false;
  forget();
}

void FullscreenHold::forget() {
  if (settle_timeout_) g_source_remove(std::exchange(settle_timeout_, 0));
  if (max_wait_timeout_) g_source_remove(std::exchange(max_wait_timeout_, 0));
  held_.clear();
  if (view_) g_signal_handlers_disconnect_by_data(std::exchange(view_, nullptr), this);
  if (window_) g_signal_handlers_disconnect_by_data(std::exchange(window_, nullptr), this);
}

bool FullscreenHold::in_transition() const {
  return (page_.in_transition() || settle_timeout_) && !waited_out_;
}

void FullscreenHold::hold(std::function<void()> resume) {
  held_.push_back(std::move(resume));
  if (!max_wait_timeout_)
    max_wait_timeout_ = g_timeout_add(kMaxWaitMs, +[](gpointer data) -> gboolean {
      auto* self = static_cast<FullscreenHold*>(data);
      self->max_wait_timeout_ = 0;
      // Waited long enough: whatever the transition's state now, closes go ahead.
      self->waited_out_ = true;
      self->release();
      return G_SOURCE_REMOVE;
    }, this);
}

void FullscreenHold::release() {
  if (max_wait_timeout_) g_source_remove(std::exchange(max_wait_timeout_, 0));
  // A held close may destroy the window, and this object with it.
  std::vector<std::function<void()>> held = std::move(held_);
  held_.clear();
  const std::shared_ptr<bool> alive = alive_;
  for (auto& resume : held) {
    if (!*alive) return;
    resume();
  }
}

bool FullscreenHold::window_fullscreen() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

gboolean FullscreenHold::on_enter(WebKitWebView*, gpointer data) {
  auto* self = static_cast<FullscreenHold*>(data);
  self->page_was_fullscreen_ = true;
  if (!self->window_) return FALSE;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(self->window_, &x, &y);
  gtk_window_get_size(self->window_, &width, &height);
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(self->window_)));
  self->page_.page_entered(self->window_fullscreen(),
                           {uint32_t(logical_to_physical(std::max(0, width), scale)),
                            uint32_t(logical_to_physical(std::max(0, height), scale))},
                           {logical_to_physical(x, scale), logical_to_physical(y, scale)});
  return FALSE;
}

gboolean FullscreenHold::on_leave(WebKitWebView*, gpointer data) {
  auto* self = static_cast<FullscreenHold*>(data);
  if (self->window_) self->page_.page_left(self->window_fullscreen());
  return FALSE;
}

gboolean FullscreenHold::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<FullscreenHold*>(data);
  if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  const bool page_had_it = self->page_.active();
  self->page_.window_fullscreen_changed((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  // The window manager has answered; the engine's part of the transition
  // goes on until the page has settled.
  if (page_had_it && !self->page_.in_transition()) self->settle();
  return FALSE;
}

void FullscreenHold::settle() {
  // The engine's transition goes on after the window manager's answer (in
  // tests, closes 80-190 ms after it crashed, also after the page's document
  // had switched and drawn two frames), and it says nothing when it is done.
  if (settle_timeout_) g_source_remove(settle_timeout_);
  settle_timeout_ = g_timeout_add(kSettleMs, +[](gpointer data) -> gboolean {
    auto* self = static_cast<FullscreenHold*>(data);
    self->settle_timeout_ = 0;
    if (!self->in_transition()) self->release();
    return G_SOURCE_REMOVE;
  }, this);
}

void end_web_view(WebKitWebView* view, GtkWidget* content, const FullscreenHold& hold) {
  if (view_end(hold.page_was_fullscreen()) == ViewEnd::Destroy) {
    gtk_widget_destroy(GTK_WIDGET(view));
    return;
  }
  // Never freed: destroying the views at exit would meet the same crash.
  static auto* kept = new std::vector<GRef<GtkWidget>>;
  kept->push_back(GRef<GtkWidget>::retain(content));
  // Its page is gone for the user: nothing of it runs on unseen.
  webkit_web_view_stop_loading(view);
  // The shell's own load: no rule on a page's navigations may turn it down
  // and leave the page running.
  WebViewPage::of(view).load("about:blank");
  if (GtkWidget* parent = gtk_widget_get_parent(content)) gtk_container_remove(GTK_CONTAINER(parent), content);
}

}  // namespace zm
