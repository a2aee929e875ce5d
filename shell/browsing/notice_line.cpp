#include "shell/browsing/notice_line.h"

#include "base/i18n.h"
#include "shell/browsing/page_focus.h"

namespace zm {

NoticeLine::NoticeLine(GtkBox* box, GtkWidget* above, Text text, guint seconds)
    : seconds_(seconds) {
  bar_ = gtk_info_bar_new();
  bar_ref_ = GRef<GtkWidget>::retain(bar_);
  // The theme draws warnings in colours that stay readable in light, dark and
  // high-contrast themes, its buttons in them included.
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  // The info bar's own close button has no name a screen reader could say:
  // this one does.
  GtkWidget* dismiss = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(dismiss), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(dismiss, _("Close"));
  if (AtkObject* accessible = gtk_widget_get_accessible(dismiss)) atk_object_set_name(accessible, _("Close the notice"));
  gtk_widget_show(dismiss);
  gtk_info_bar_add_action_widget(GTK_INFO_BAR(bar_), dismiss, GTK_RESPONSE_CLOSE);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  set_text(text);
  g_signal_connect(bar_, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                     auto* self = static_cast<NoticeLine*>(data);
                     self->hide();
                     if (response > 0 && static_cast<size_t>(response) <= self->actions_.size()) {
                       // A copy: the action may end this line.
                       const std::function<void()> run = self->actions_[response - 1];
                       run();
                     }
                   }),
                   this);

  int position = 0;
  gtk_container_child_get(GTK_CONTAINER(box), above, "position", &position, nullptr);
  gtk_box_pack_start(box, bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar_, position);
}

NoticeLine::~NoticeLine() {
  // The box outlives the view when a page closes itself: nothing may stay
  // on screen for a page that is gone (and no focus goes to it).
  if (timer_) g_source_remove(timer_);
  gtk_widget_hide(bar_);
  g_signal_handlers_disconnect_by_data(bar_, this);
}

void NoticeLine::add_action(const std::string& label, const std::string& name, std::function<void()> run) {
  actions_.push_back(std::move(run));
  GtkWidget* button = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), label.c_str(), static_cast<int>(actions_.size()));
  if (AtkObject* accessible = gtk_widget_get_accessible(button)) atk_object_set_name(accessible, name.c_str());
  // Before the close button, which the line added first.
  GtkWidget* area = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_));
  gtk_box_reorder_child(GTK_BOX(area), button, static_cast<int>(actions_.size()) - 1);
}

void NoticeLine::show() {
  if (timer_) g_source_remove(timer_);
  const bool was_shown = gtk_widget_get_visible(bar_);
  gtk_widget_show(bar_);
  AtkObject* accessible = gtk_widget_get_accessible(bar_);
  // A line that is already up and says something new: screen readers speak
  // a line as it appears, so it appears to them again.
  if (was_shown && accessible) atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
  if (accessible && g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)))
    g_signal_emit_by_name(accessible, "announcement", line_.c_str());
  if (seconds_ == 0) return;
  timer_ = g_timeout_add_seconds(seconds_, +[](gpointer data) -> gboolean {
    auto* self = static_cast<NoticeLine*>(data);
    self->timer_ = 0;
    self->hide();
    return G_SOURCE_REMOVE;
  }, this);
}

void NoticeLine::set_text(const Text& text) {
  line_ = text.line;
  gtk_label_set_text(GTK_LABEL(label_), line_.c_str());
  gtk_widget_set_tooltip_text(label_, text.detail.empty() ? nullptr : text.detail.c_str());
  if (AtkObject* accessible = gtk_widget_get_accessible(bar_)) atk_object_set_name(accessible, text.name.c_str());
}

void NoticeLine::hide() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  if (!gtk_widget_get_visible(bar_)) return;
  gtk_widget_hide(bar_);
  give_focus_to_page(bar_);
}

}  // namespace zm
