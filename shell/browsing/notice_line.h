#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "shell/browsing/notice_text.h"

namespace zm {

// One line above a page that tells the user something about it (its content
// process ended and it was reloaded; the disk has no room for the sign-in; a
// link's scheme has no program to open it).
// It sits in the view's box, so the page moves down rather than lying under
// it, is announced to screen readers when shown, and leaves when dismissed
// or, if it has a time, after that. Its widgets belong to the box.
class NoticeLine {
 public:
  using Text = NoticeText;
  // `above` is the box's child the line is placed directly above. `seconds`
  // is how long it stays unless dismissed first; 0: until dismissed.
  NoticeLine(GtkBox* box, GtkWidget* above, Text text, guint seconds);
  ~NoticeLine();
  NoticeLine(const NoticeLine&) = delete;
  NoticeLine& operator=(const NoticeLine&) = delete;

  // A button on the line, before its close button, that hides the line and
  // runs `run`. `name` is what a screen reader calls it.
  void add_action(const std::string& label, const std::string& name, std::function<void()> run);

  void show();
  void hide();
  bool shown() const { return gtk_widget_get_visible(bar_); }
  // Says something else from now on (shown and announced at the next show()).
  void set_text(const Text& text);

 private:
  GtkWidget* bar_;  // owned by the box
  GtkWidget* label_;  // owned by the bar
  std::vector<std::function<void()>> actions_;  // by response id, from 1
  GRef<GtkWidget> bar_ref_;  // keeps it readable when the box went first
  std::string line_;
  guint seconds_;
  guint timer_ = 0;
};

}  // namespace zm
