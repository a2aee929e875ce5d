#pragma once

#include <gtk/gtk.h>

#include <string>

#include "base/gobject_ptr.h"

namespace zm {

// A short message over the top of a page that the user dismisses: said when
// a link of another scheme (mailto:, tel:, ...) has no program on the desktop
// to take it. Made the first time it is needed; its widgets belong to the
// overlay. A page that clicks such links in a loop updates the one message.
class SchemeNotice {
 public:
  explicit SchemeNotice(GtkOverlay* overlay);
  ~SchemeNotice();
  SchemeNotice(const SchemeNotice&) = delete;
  SchemeNotice& operator=(const SchemeNotice&) = delete;

  // `scheme` is the link's scheme, e.g. "mailto"; `detail` the desktop's
  // own reason, shown as the tooltip.
  void show_no_handler(const std::string& scheme, const std::string& detail);
  bool is_shown() const;

 private:
  GtkWidget* bar_;    // owned by the overlay
  GtkWidget* label_;  // owned by the bar
  GRef<GtkWidget> bar_ref_;
};

}  // namespace zm
