#pragma once

#include <gtk/gtk.h>

#include <initializer_list>

namespace zm {

// Called as one of the shell's controls beside a page (a notice line, the
// downloads area) hides: when the keyboard focus was in it, or is nowhere
// in the window, the page takes it. GTK drops the focus of a control that
// hides and gives it to nothing, which leaves the window's keys dead until
// the user clicks into the page. `control` is a child of the box that
// WebViewBehaviour::attach makes, beside the overlay that holds the view.
void give_focus_to_page(GtkWidget* control);

// Tab and Shift+Tab go through `children` of `container` in this order,
// which is the order they show in on the screen. GTK's own order sorts by
// position, and a child drawn over another (the find bar over the page) or
// a row of buttons of uneven heights comes out of it in an order the eye
// does not follow, or not at all in one direction.
void set_tab_order(GtkContainer* container, std::initializer_list<GtkWidget*> children);

// Keeps a Tab from moving the focus twice as it leaves the page. Past the
// page's last link (or before its first, with Shift+Tab) the engine hands
// the focus to the shell's next control itself, and then gives the very
// same key back to the window as one the page did not handle, whose own Tab
// handling moves the focus once more and skips that control. The copy is
// told by the key's timestamp. One per web view.
class PageTabHandOff {
 public:
  explicit PageTabHandOff(GtkWidget* view) : view_(view) {}
  ~PageTabHandOff();
  PageTabHandOff(const PageTabHandOff&) = delete;
  PageTabHandOff& operator=(const PageTabHandOff&) = delete;

  // Called for every key the view sends to the page.
  void key_sent_to_page(const GdkEventKey* event);

 private:
  static gboolean on_window_key(GtkWidget* window, GdkEventKey* event, gpointer self);

  GtkWidget* view_;
  void unwatch();

  GtkWidget* window_ = nullptr;  // watched while the view is in it
  gulong window_key_ = 0;
  gulong window_destroy_ = 0;
  guint32 tab_time_ = 0;
  bool tab_sent_ = false;
};

}  // namespace zm
