#include "shell/browsing/load_progress.h"

#include <gtk/gtk-a11y.h>

#include "base/i18n.h"
#include "shell/window/screen_style.h"

// The line's widget: a progress bar whose accessible says busy for as long
// as the line shows, so a screen reader asking at any moment hears that the
// page is loading. GTK 3's own progress bar accessible takes its states from
// the widget alone, and busy is not among them.
struct ZmLoadLine {
  GtkProgressBar parent;
};
struct ZmLoadLineClass {
  GtkProgressBarClass parent_class;
};
struct ZmLoadLineAccessible {
  GtkProgressBarAccessible parent;
};
struct ZmLoadLineAccessibleClass {
  GtkProgressBarAccessibleClass parent_class;
};

G_DEFINE_TYPE(ZmLoadLineAccessible, zm_load_line_accessible, GTK_TYPE_PROGRESS_BAR_ACCESSIBLE)
G_DEFINE_TYPE(ZmLoadLine, zm_load_line, GTK_TYPE_PROGRESS_BAR)

static AtkStateSet* zm_load_line_accessible_ref_state_set(AtkObject* accessible) {
  AtkStateSet* states = ATK_OBJECT_CLASS(zm_load_line_accessible_parent_class)->ref_state_set(accessible);
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  if (widget && gtk_widget_get_visible(widget)) atk_state_set_add_state(states, ATK_STATE_BUSY);
  return states;
}

static void zm_load_line_accessible_class_init(ZmLoadLineAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->ref_state_set = zm_load_line_accessible_ref_state_set;
}

static void zm_load_line_accessible_init(ZmLoadLineAccessible*) {}

static void zm_load_line_class_init(ZmLoadLineClass* klass) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), zm_load_line_accessible_get_type());
}

static void zm_load_line_init(ZmLoadLine*) {}

namespace zm {
namespace {

// Shorter loads show nothing: a line that flashes up at every click says
// nothing a person could act on.
constexpr guint kDelayMs = 500;

// The theme's own accent (its colour for selections), which every GTK 3
// theme defines, on no track of its own: only the part done is drawn.
constexpr const char* kStyle =
    "progressbar.zelvo-load-progress trough { min-height: 3px; background: none; border: none; box-shadow: none; }"
    "progressbar.zelvo-load-progress progress { min-height: 3px; background-color: @theme_selected_bg_color;"
    " background-image: none; border: none; border-radius: 0; box-shadow: none; }";

void set_busy(GtkWidget* widget, bool busy) {
  if (AtkObject* accessible = gtk_widget_get_accessible(widget))
    atk_object_notify_state_change(accessible, ATK_STATE_BUSY, busy);
}

}  // namespace

LoadProgress::LoadProgress(GtkOverlay* overlay, WebKitWebView* view) : view_(view) {
  bar_ = GTK_WIDGET(g_object_new(zm_load_line_get_type(), nullptr));
  bar_ref_ = GRef<GtkWidget>::retain(bar_);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_halign(bar_, GTK_ALIGN_FILL);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "zelvo-load-progress");
  add_screen_style(GTK_WIDGET(view), kStyle);
  // It only shows; clicks go to the page beneath.
  gtk_widget_set_can_focus(bar_, FALSE);
  if (AtkObject* accessible = gtk_widget_get_accessible(bar_)) atk_object_set_name(accessible, _("Loading page"));
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_overlay_add_overlay(overlay, bar_);
  gtk_overlay_set_overlay_pass_through(overlay, bar_, TRUE);
  g_signal_connect_swapped(view, "notify::estimated-load-progress",
                           G_CALLBACK(+[](LoadProgress* self) { self->update(); }), this);
}

LoadProgress::~LoadProgress() {
  if (delay_) g_source_remove(delay_);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_hide(bar_);
}

void LoadProgress::started() {
  if (delay_ || gtk_widget_get_visible(bar_)) return;
  delay_ = g_timeout_add(kDelayMs, +[](gpointer data) -> gboolean {
    auto* self = static_cast<LoadProgress*>(data);
    self->delay_ = 0;
    if (webkit_web_view_is_loading(self->view_)) self->show();
    return G_SOURCE_REMOVE;
  }, this);
}

void LoadProgress::ended() {
  if (delay_) g_source_remove(delay_);
  delay_ = 0;
  if (!gtk_widget_get_visible(bar_)) return;
  gtk_widget_hide(bar_);
  set_busy(GTK_WIDGET(view_), false);
  set_busy(bar_, false);
}

void LoadProgress::show() {
  update();
  gtk_widget_show(bar_);
  set_busy(GTK_WIDGET(view_), true);
  set_busy(bar_, true);
}

void LoadProgress::update() {
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), webkit_web_view_get_estimated_load_progress(view_));
}

}  // namespace zm
