#pragma once

#include <gtk/gtk.h>

namespace zm {

// Styles the shell's own controls: adds `css` to the screen `widget` is on,
// once however often it is asked, at the application's priority. The rules
// must select the controls by the style classes the shell gives them, as
// they apply to every widget of the screen.
void add_screen_style(GtkWidget* widget, const char* css);

}  // namespace zm
