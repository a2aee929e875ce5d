#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace zm {

// A question for a PIN or a password, in a small dialog of the shell's own
// above `parent`. What is typed is handed to `answered` and to nobody else:
// never logged, never kept. `answered` runs once: with the text on the
// accept button or Enter, with nullptr on Cancel, Escape, or when the
// dialog goes with its window. Returns the dialog, which ends itself.
struct SecretQuestion {
  std::string title;
  std::string heading;
  std::string text;
  std::string warning;     // shown above the field when not empty (a wrong PIN before)
  std::string field_name;  // the field's accessible name, and its label
  std::string accept;      // the accept button's label
};
GtkWidget* ask_secret(GtkWindow* parent, const SecretQuestion& question,
                      std::function<void(const char* secret)> answered);

// A line of text in a sign-in dialog: wrapped, left-aligned, bold as the
// dialog's heading.
GtkWidget* dialog_text(const std::string& text, bool heading = false);

}  // namespace zm
