#include "shell/browsing/scheme_notice.h"

#include "base/i18n.h"

namespace zm {
namespace {

// What the notice says, in one place.
// Translators: %s is the scheme of a link, such as mailto or tel.
constexpr const char* kNoHandlerFormat = N_("No application on this computer can open “%s” links.");
constexpr const char* kCloseName = N_("Close the message");

}  // namespace

SchemeNotice::SchemeNotice(GtkOverlay* overlay) {
  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_INFO);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  gtk_widget_set_halign(bar_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar_, 40);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  // The close button is the bar's own, icon-only; give it a name to be read out.
  if (GtkWidget* actions = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_))) {
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(actions));
    for (GList* button = buttons; button; button = button->next)
      atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(button->data)), _(kCloseName));
    g_list_free(buttons);
  }
  g_signal_connect(bar_, "response", G_CALLBACK(+[](GtkInfoBar* bar, int, gpointer) {
                     gtk_widget_hide(GTK_WIDGET(bar));
                   }),
                   nullptr);
  gtk_widget_show_all(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);
  gtk_overlay_add_overlay(overlay, bar_);
  bar_ref_ = GRef<GtkWidget>::retain(bar_);
}

SchemeNotice::~SchemeNotice() { gtk_widget_hide(bar_); }

void SchemeNotice::show_no_handler(const std::string& scheme, const std::string& detail) {
  g_autofree gchar* text = g_strdup_printf(_(kNoHandlerFormat), scheme.c_str());
  gtk_label_set_text(GTK_LABEL(label_), text);
  gtk_widget_set_tooltip_text(label_, detail.c_str());
  gtk_widget_show(bar_);
}

bool SchemeNotice::is_shown() const { return gtk_widget_get_visible(bar_); }

}  // namespace zm
