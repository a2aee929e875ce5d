#include "shell/browsing/page_focus.h"

namespace zm {

void give_focus_to_page(GtkWidget* control) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(control);
  if (!GTK_IS_WINDOW(toplevel)) return;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
  if (focus && focus != control && !gtk_widget_is_ancestor(focus, control)) return;
  GtkWidget* box = gtk_widget_get_parent(control);
  if (!box || !GTK_IS_CONTAINER(box)) return;
  GtkWidget* page = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child && !page; child = child->next)
    if (GTK_IS_OVERLAY(child->data)) page = gtk_bin_get_child(GTK_BIN(child->data));
  g_list_free(children);
  if (page) gtk_widget_grab_focus(page);
}

namespace {

bool is_tab(const GdkEventKey* event) {
  return event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab || event->keyval == GDK_KEY_KP_Tab;
}

}  // namespace

PageTabHandOff::~PageTabHandOff() { unwatch(); }

void PageTabHandOff::unwatch() {
  if (window_) {
    g_signal_handler_disconnect(window_, window_key_);
    g_signal_handler_disconnect(window_, window_destroy_);
  }
  window_ = nullptr;
  window_key_ = window_destroy_ = 0;
}

void PageTabHandOff::key_sent_to_page(const GdkEventKey* event) {
  if (!is_tab(event)) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view_);
  if (!GTK_IS_WINDOW(toplevel)) return;
  if (toplevel != window_) {
    unwatch();
    window_ = toplevel;
    window_key_ = g_signal_connect(window_, "key-press-event", G_CALLBACK(on_window_key), this);
    // The window may go before the view (a view kept through a page's
    // fullscreen): then there is nothing left to watch.
    window_destroy_ = g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](PageTabHandOff* self) {
                                                 self->unwatch();
                                               }),
                                               this);
  }
  tab_time_ = event->time;
  tab_sent_ = true;
}

gboolean PageTabHandOff::on_window_key(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<PageTabHandOff*>(data);
  if (!self->tab_sent_ || !is_tab(event) || event->time != self->tab_time_) return FALSE;
  self->tab_sent_ = false;
  // Still in the page: the page did not want the key, and the window's
  // own Tab handling moves the focus on as usual.
  return gtk_window_get_focus(GTK_WINDOW(window)) != self->view_;
}

void set_tab_order(GtkContainer* container, std::initializer_list<GtkWidget*> children) {
  GList* chain = nullptr;
  for (GtkWidget* child : children) chain = g_list_append(chain, child);
  // Deprecated for GTK 4's model, which has no equivalent in GTK 3.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(container, chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(chain);
}

}  // namespace zm
