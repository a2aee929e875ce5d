#pragma once

#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

namespace zm {

// The small find-in-page bar over the top right corner of a web view: a
// search field, "3 of 6" (or a plain "No matches found"), previous and next,
// and a close button, all reachable with Tab and named for a screen reader.
// The count keeps a fixed width, so the bar does not move when it changes.
// Made the first time the user asks for it; its widgets belong to the overlay
// it sits in and go with it.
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
  void show_count();
  void forget_current_style();

  static void on_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static void on_stop(GtkSearchEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* finder_;  // owned by the view
  // The overlay owns the widgets; the extra references keep them readable
  // when the overlay has destroyed them before this object goes.
  GtkWidget* bar_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
  // Takes no room; shown afresh with each new count, as screen readers
  // speak a notification that appears (Orca does not speak a label's new
  // text, and the match the engine selects takes its point of regard).
  GtkWidget* announcer_ = nullptr;
  GRef<GtkWidget> bar_ref_;
  GRef<GtkWidget> entry_ref_;
  GRef<GtkWidget> count_ref_;
  // The engine tells how many matches there are, not which one is selected:
  // the bar counts its own steps from the first match of a new search.
  std::string searched_;  // the text of the current search
  guint total_ = 0;
  guint index_ = 0;
  bool stepping_ = false;  // a step's found-text reports one match, not the total
  // The page style that marks the current match, while the bar is open; the
  // view's content manager holds it too.
  WebKitUserStyleSheet* current_style_ = nullptr;
};

}  // namespace zm
