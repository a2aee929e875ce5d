// A stand-in for a file manager in the in-window tests: a small window at the
// screen's top-left corner whose whole area starts a drag carrying either the
// given file URIs (text/uri-list) or the given text (text/plain).
//   zelvo-drag-source uris URI...
//   zelvo-drag-source text TEXT
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> payload;
bool as_uris = true;

void on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  if (as_uris) {
    std::vector<gchar*> uris;
    for (auto& uri : payload) uris.push_back(uri.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
  } else {
    gtk_selection_data_set_text(selection, payload.at(0).c_str(), -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) return 2;
  as_uris = std::string(argv[1]) == "uris";
  for (int i = 2; i < argc; ++i) payload.emplace_back(argv[i]);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  if (as_uris) gtk_target_list_add_uri_targets(targets, 0);
  else gtk_target_list_add_text_targets(targets, 0);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_get), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
