#pragma once

#include <gtk/gtk.h>

namespace zm {

// Called as one of the shell's controls beside a page (a notice line, the
// downloads area) hides: when the keyboard focus was in it, or is nowhere
// in the window, the page takes it. GTK drops the focus of a control that
// hides and gives it to nothing, which leaves the window's keys dead until
// the user clicks into the page. `control` is a child of the box that
// WebViewBehaviour::attach makes, beside the overlay that holds the view.
void give_focus_to_page(GtkWidget* control);

}  // namespace zm
