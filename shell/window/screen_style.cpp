/*
 * Adds a style sheet to a widget's screen and leaves a mark on the screen object, keyed by the CSS
 * text, so that a repeat does nothing.
 */
#include "shell/window/screen_style.h"

#include "base/gobject_ptr.h"

namespace zm {

void add_screen_style(GtkWidget* widget, const char* css) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  if (!screen) return;
  g_autofree gchar* key = g_strconcat("zelvo-screen-style:", css, nullptr);
  const GQuark quark = g_quark_from_string(key);
  // Sheets differing in a single colour have different keys, so both get added.
  if (g_object_get_qdata(G_OBJECT(screen), quark)) return;
  GRef<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_qdata(G_OBJECT(screen), quark, GINT_TO_POINTER(1));
}

}  // namespace zm
