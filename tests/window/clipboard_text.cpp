// Prints the text on the X clipboard (or, with "primary", the primary
// selection) to standard output, as another program pasting it would get it.
// Exits with 1 when the selection holds no text. The in-window tests use it
// to read what a page shows: select all, copy, read.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool primary = argc > 1 && std::strcmp(argv[1], "primary") == 0;
  GtkClipboard* clipboard = gtk_clipboard_get(primary ? GDK_SELECTION_PRIMARY : GDK_SELECTION_CLIPBOARD);
  g_autofree gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text) return 1;
  std::fputs(text, stdout);
  return 0;
}
