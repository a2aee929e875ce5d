#include "shell/window/file_drop.h"

#include <memory>

namespace zm {

namespace {

struct DropState {
  std::function<void(const FileDrop&)> on_drop;
  bool pending = false;  // our request for the dropped URIs is on its way
  int x = 0, y = 0;
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  return false;
}

// WebKit's own drop handling, for drops the shell does not take.
gboolean engine_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time) {
  auto* engine = GTK_WIDGET_CLASS(g_type_class_peek(WEBKIT_TYPE_WEB_VIEW));
  return engine->drag_drop ? engine->drag_drop(widget, context, x, y, time) : FALSE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                      gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // Drags that start inside the page, and drags without URIs, are the page's.
  if (gtk_drag_get_source_widget(context) || !offers_uri_list(context)) return FALSE;
  state->pending = true;
  state->x = x;
  state->y = y;
  gtk_drag_get_data(widget, context, uri_list(), time);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, int, int,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (!state->pending) return;
  state->pending = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");

  FileDrop drop{{}, state->x, state->y};
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    g_autofree gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path) drop.paths.emplace_back(path);
  }
  if (drop.paths.empty()) {
    // Not files after all (a link from a browser, say): the page gets it.
    engine_drop(widget, context, state->x, state->y, time);
    return;
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  state->on_drop(drop);
}

}  // namespace

void take_file_drops(WebKitWebView* web_view, std::function<void(const FileDrop&)> on_drop) {
  auto* state = new DropState{std::move(on_drop)};
  g_signal_connect_data(web_view, "drag-drop", G_CALLBACK(on_drag_drop), state,
                        [](gpointer data, GClosure*) { delete static_cast<DropState*>(data); },
                        GConnectFlags(0));
  g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
}

}  // namespace zm
