#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

namespace zm {

// The small find-in-page bar over the top right corner of a web view: a
// search field, previous and next, a match count and a close button. Made
// the first time the user asks for it; its widgets belong to the overlay it
// sits in and go with it.
class FindBar {
 public:
  FindBar(GtkOverlay* overlay, WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar with the field focused and its text selected, and searches
  // again for that text.
  void open();
  // Hides the bar, clears the page's highlights and gives the page the focus back.
  void close();
  bool is_open() const;

 private:
  void search();
  void step(bool forward);

  static void on_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static void on_stop(GtkSearchEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* finder_;  // owned by the view
  // The overlay owns the widgets; the extra references keep them readable
  // when the overlay has destroyed them before this object goes.
  GtkWidget* bar_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
  GRef<GtkWidget> bar_ref_;
  GRef<GtkWidget> entry_ref_;
  GRef<GtkWidget> count_ref_;
};

}  // namespace zm
