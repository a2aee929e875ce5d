#pragma once

#include <gtk/gtk.h>

#include "base/gobject_ptr.h"

namespace zm {

// The line above a page that says its content process ended and the page
// was reloaded: anything typed into it may be gone. It sits in the view's
// box, so the page moves down rather than lying under it, is announced to
// screen readers, and leaves by itself after a while or when dismissed.
// Made the first time a view needs it; its widgets belong to the box.
class CrashNotice {
 public:
  // `above` is the box's child the notice is placed directly above.
  CrashNotice(GtkBox* box, GtkWidget* above);
  ~CrashNotice();
  CrashNotice(const CrashNotice&) = delete;
  CrashNotice& operator=(const CrashNotice&) = delete;

  void show();
  void hide();

 private:
  // How long the notice stays unless the user dismisses it first.
  static constexpr guint kSeconds = 12;

  GtkWidget* bar_;  // owned by the box
  GRef<GtkWidget> bar_ref_;  // keeps it readable when the box went first
  guint timer_ = 0;
};

}  // namespace zm
