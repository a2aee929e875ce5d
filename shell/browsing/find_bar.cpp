#include "shell/browsing/find_bar.h"

#include "shell/browsing/page_focus.h"

#include <algorithm>
#include <string>

#include "base/i18n.h"
#include "shell/window/screen_style.h"

namespace zm {
namespace {

constexpr guint kMaxCountedMatches = 1000;
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// While the bar is open, the current match (the engine selects it) in an
// orange no page uses for its text, beside the engine's yellow for the others:
// a page's own, often faint, selection colour would hide it.
constexpr const char* kCurrentMatchStyle =
    "::selection { background-color: #ff8c00 !important; color: #000000 !important; }";

constexpr const char* kBarStyle =
    ".zelvo-find-bar { background-color: @theme_bg_color; border: 1px solid @borders; border-top: 0;"
    " border-radius: 0 0 8px 8px; padding: 4px 6px; }";

// The count's width in characters: the widest text it can show in the
// user's language, so it is never cut and the bar does not move as it changes.
int count_chars() {
  g_autofree gchar* most = g_strdup_printf(_("%u of %u+"), 999u, kMaxCountedMatches);
  const glong none = g_utf8_strlen(_("No matches found"), -1);
  return int(std::max<glong>(none, g_utf8_strlen(most, -1)));
}

GtkWidget* icon_button(const char* icon, const char* name, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  // A click leaves the focus in the field, so Enter and Shift+Enter go on
  // stepping from there; Tab still reaches the button.
  gtk_widget_set_focus_on_click(button, FALSE);
  if (AtkObject* accessible = gtk_widget_get_accessible(button)) atk_object_set_name(accessible, name);
  return button;
}

}  // namespace

FindBar::FindBar(GtkOverlay* overlay, WebKitWebView* view)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)) {
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_, 24);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  gtk_style_context_add_class(style, "zelvo-find-bar");
  add_screen_style(GTK_WIDGET(view), kBarStyle);

  entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), _("Find in page"));
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  if (AtkObject* accessible = gtk_widget_get_accessible(entry_)) atk_object_set_name(accessible, _("Find in page"));
  count_ = gtk_label_new(nullptr);
  gtk_widget_set_margin_start(count_, 4);
  gtk_widget_set_margin_end(count_, 4);
  gtk_label_set_width_chars(GTK_LABEL(count_), count_chars());
  gtk_label_set_xalign(GTK_LABEL(count_), 0.5);
  GtkWidget* previous = icon_button("go-up-symbolic", _("Previous match"), _("Previous match (Shift+Enter)"));
  GtkWidget* next = icon_button("go-down-symbolic", _("Next match"), _("Next match (Enter)"));
  GtkWidget* close = icon_button("window-close-symbolic", _("Close the find bar"), _("Close (Escape)"));
  gtk_box_pack_start(GTK_BOX(bar_), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), count_, FALSE, FALSE, 0);
  announcer_ = gtk_label_new(nullptr);
  atk_object_set_role(gtk_widget_get_accessible(announcer_), ATK_ROLE_NOTIFICATION);
  gtk_box_pack_start(GTK_BOX(bar_), announcer_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), close, FALSE, FALSE, 0);
  set_tab_order(GTK_CONTAINER(bar_), {entry_, previous, next, close});
  gtk_widget_show_all(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);
  gtk_overlay_add_overlay(overlay, bar_);
  // Drawn over the top of the page: it comes before the page.
  set_tab_order(GTK_CONTAINER(overlay), {bar_, GTK_WIDGET(view)});
  bar_ref_ = GRef<GtkWidget>::retain(bar_);
  entry_ref_ = GRef<GtkWidget>::retain(entry_);
  count_ref_ = GRef<GtkWidget>::retain(count_);

  // The widgets die with the overlay, which outlives this object only when
  // the window goes first; the controller belongs to the view. Every handler
  // is disconnected in the destructor, so none runs on a freed bar.
  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_changed), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(entry_, "stop-search", G_CALLBACK(on_stop), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_entry_key), this);
  // Escape closes the bar from any of its controls, not only the field.
  g_signal_connect(bar_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     if (event->keyval != GDK_KEY_Escape) return FALSE;
                     static_cast<FindBar*>(self)->close();
                     return TRUE;
                   }),
                   this);
  g_signal_connect_swapped(previous, "clicked", G_CALLBACK(+[](FindBar* self) { self->step(false); }), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* self) { self->step(true); }), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](FindBar* self) { self->close(); }), this);
  g_signal_connect(finder_, "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(on_counted), this);
}

FindBar::~FindBar() {
  // The bar may outlive the view (a page that closed its own window leaves
  // the native window open): it must not stay on screen with nothing behind it.
  gtk_widget_hide(bar_);
  forget_current_style();
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  g_signal_handlers_disconnect_by_data(bar_, this);
  GList* buttons = gtk_container_get_children(GTK_CONTAINER(bar_));
  for (GList* child = buttons; child; child = child->next) g_signal_handlers_disconnect_by_data(child->data, this);
  g_list_free(buttons);
}

void FindBar::forget_current_style() {
  if (!current_style_) return;
  webkit_user_content_manager_remove_style_sheet(webkit_web_view_get_user_content_manager(view_), current_style_);
  webkit_user_style_sheet_unref(current_style_);
  current_style_ = nullptr;
}

bool FindBar::is_open() const { return gtk_widget_get_visible(bar_); }

void FindBar::open() {
  if (!current_style_) {
    current_style_ = webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), current_style_);
  }
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  search();
}

void FindBar::close() {
  if (!is_open()) return;
  gtk_widget_hide(bar_);
  gtk_label_set_text(GTK_LABEL(count_), "");
  webkit_find_controller_search_finish(finder_);
  forget_current_style();
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // A new search starts over from the page's top: the previous match's
  // selection is dropped, so the first match found is match 1.
  webkit_find_controller_search_finish(finder_);
  total_ = 0;
  index_ = 0;
  stepping_ = false;
  searched_ = text ? text : "";
  if (!text || !*text) {
    gtk_label_set_text(GTK_LABEL(count_), "");
    return;
  }
  webkit_find_controller_search(finder_, text, kFindOptions, kMaxCountedMatches);
}

void FindBar::show_count() {
  g_autofree gchar* text = nullptr;
  if (total_ == 0) text = g_strdup(_("No matches found"));
  else if (total_ >= kMaxCountedMatches)
    // Translators: the current match of more than a thousand, e.g. "3 of 1000+".
    text = g_strdup_printf(_("%u of %u+"), index_, kMaxCountedMatches);
  else
    // Translators: the current match and how many there are, e.g. "3 of 6".
    text = g_strdup_printf(_("%u of %u"), index_, total_);
  if (g_strcmp0(gtk_label_get_text(GTK_LABEL(count_)), text) == 0) return;
  gtk_label_set_text(GTK_LABEL(count_), text);
  // Spoken without moving the focus from the field, as the user types or steps.
  AtkObject* accessible = gtk_widget_get_accessible(count_);
  if (accessible && g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)))
    g_signal_emit_by_name(accessible, "announcement", text);
  atk_object_set_name(gtk_widget_get_accessible(announcer_), text);
  gtk_widget_hide(announcer_);
  gtk_widget_show(announcer_);
}

void FindBar::step(bool forward) {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!text || !*text) return;
  // The controller steps from its current search; a search for other text
  // (Enter pressed before the field's short typing pause ran out) is
  // started first, and its first match is the one shown.
  if (searched_ != text || total_ == 0) return search();
  // Wrapping around, as the engine does with WRAP_AROUND.
  index_ = forward ? index_ % total_ + 1 : (index_ + total_ - 2) % total_ + 1;
  stepping_ = true;
  if (forward) webkit_find_controller_search_next(finder_);
  else webkit_find_controller_search_previous(finder_);
  // No recount here: counting matches makes the engine drop every highlight
  // it drew. The total is the search's until the text changes.
  show_count();
}

void FindBar::on_changed(GtkSearchEntry* entry, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // The field reports a change after a short pause in typing; a step taken
  // meanwhile has already searched for this text, and starting over would
  // lose the step.
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
  if (bar->is_open() && text && *text && bar->searched_ == text) return;
  bar->search();
}

void FindBar::on_activate(GtkEntry*, gpointer self) { static_cast<FindBar*>(self)->step(true); }

void FindBar::on_stop(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->close(); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  if (!enter || !(event->state & GDK_SHIFT_MASK)) return FALSE;
  static_cast<FindBar*>(self)->step(false);
  return TRUE;
}

void FindBar::on_found(WebKitFindController*, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // A step reports only the one match it moved to; the total stays.
  if (bar->stepping_) return;
  bar->total_ = count;
  bar->index_ = count ? 1 : 0;
  bar->show_count();
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->total_ = count;
  if (bar->index_ > count) bar->index_ = count;
  bar->show_count();
}

void FindBar::on_not_found(WebKitFindController*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->total_ = 0;
  bar->index_ = 0;
  bar->show_count();
}

}  // namespace zm
