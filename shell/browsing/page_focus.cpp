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

}  // namespace zm
