#include "shell/browsing/origin_bar.h"

#include <string>
#include <utility>

#include "base/i18n.h"
#include "shell/browsing/page_focus.h"
#include "shell/window/screen_style.h"

namespace zm {
namespace {

// The theme's own surface, apart from the page below it (the find bar, which
// opens under this bar, takes the theme's other one).
constexpr const char* kBarStyle =
    ".zelvo-origin-bar { background-color: @theme_base_color; color: @theme_text_color;"
    " border-bottom: 1px solid @borders;"
    " padding: 3px 10px; font-size: 90%; }";

// What the bar says, in one place.
constexpr const char* kSecureText = N_("The connection to this site is secure.");
constexpr const char* kNotSecureText = N_("The connection to this site is not secure.");
// Translators: the first %s is a site such as example.com, the second says
// whether the connection to it is secure.
constexpr const char* kAccessibleFormat = N_("You are on %s. %s");

}  // namespace

OriginBar::OriginBar(GtkBox* box) {
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  gtk_style_context_add_class(style, "zelvo-origin-bar");
  add_screen_style(GTK_WIDGET(box), kBarStyle);

  icon_ = gtk_image_new();
  label_ = gtk_label_new(nullptr);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_START);
  gtk_label_set_selectable(GTK_LABEL(label_), FALSE);
  gtk_widget_set_halign(label_, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(bar_), icon_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), label_, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);
  gtk_box_pack_start(box, bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar_, 0);
  bar_ref_ = GRef<GtkWidget>::retain(bar_);
}

OriginBar::~OriginBar() {
  if (home_) g_signal_handlers_disconnect_by_data(home_, this);
  gtk_widget_hide(bar_);
}

void OriginBar::offer_way_home(std::function<void()> go_home) {
  go_home_ = std::move(go_home);
  if (home_) return;
  home_ = gtk_button_new_with_label(_("Back to the Workspace"));
  gtk_widget_set_valign(home_, GTK_ALIGN_CENTER);
  // Flat, beside the site's name: the bar stays a slim line.
  gtk_button_set_relief(GTK_BUTTON(home_), GTK_RELIEF_NONE);
  g_signal_connect_swapped(home_, "clicked", G_CALLBACK(+[](OriginBar* self) {
                             // A copy: going home may end this bar's page.
                             const std::function<void()> go = self->go_home_;
                             if (go) go();
                           }),
                           this);
  gtk_widget_show(home_);
  gtk_box_pack_start(GTK_BOX(bar_), home_, FALSE, FALSE, 0);
}

void OriginBar::show(const SiteIdentity& site) {
  const bool secure = site.security == SiteSecurity::Secure;
  gtk_image_set_from_icon_name(GTK_IMAGE(icon_), secure ? "channel-secure-symbolic" : "dialog-warning-symbolic",
                               GTK_ICON_SIZE_MENU);
  gtk_label_set_text(GTK_LABEL(label_), site.shown.c_str());
  const char* state = _(secure ? kSecureText : kNotSecureText);
  gtk_widget_set_tooltip_text(bar_, state);
  g_autofree gchar* spoken = g_strdup_printf(_(kAccessibleFormat), site.shown.c_str(), state);
  atk_object_set_name(gtk_widget_get_accessible(bar_), spoken);
  atk_object_set_name(gtk_widget_get_accessible(icon_), state);
  gtk_widget_show(bar_);
}

void OriginBar::hide() {
  if (!gtk_widget_get_visible(bar_)) return;
  gtk_widget_hide(bar_);
  give_focus_to_page(bar_);
}

}  // namespace zm
