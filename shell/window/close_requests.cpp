#include "shell/window/close_requests.h"

#include <gtk/gtk.h>

#include <vector>

#include "base/gobject_ptr.h"

namespace zm {
namespace {

bool belongs_to(GtkWindow* window, GtkWindow* owner) {
  for (GtkWindow* parent = gtk_window_get_transient_for(window); parent;
       parent = gtk_window_get_transient_for(parent))
    if (parent == owner) return true;
  return false;
}

void close_dependents(GtkWindow* owner) {
  // The list holds no references; take them before anything is destroyed,
  // as destroying one window may destroy others of the list.
  std::vector<GRef<GtkWidget>> dependents;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next)
    if (belongs_to(GTK_WINDOW(item->data), owner)) dependents.push_back(GRef<GtkWidget>::retain(GTK_WIDGET(item->data)));
  g_list_free(toplevels);
  for (const auto& widget : dependents) gtk_widget_destroy(widget.get());
}

void on_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_DELETE && event->any.window) {
    gpointer data = nullptr;
    gdk_window_get_user_data(event->any.window, &data);
    if (data && GTK_IS_WINDOW(data)) close_dependents(GTK_WINDOW(data));
  }
  gtk_main_do_event(event);
}

}  // namespace

void honour_close_requests() { gdk_event_handler_set(on_event, nullptr, nullptr); }

}  // namespace zm
