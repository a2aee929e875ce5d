/*
 * Turns a page's theme value into GTK's application-wide dark preference, parsing it first so that
 * an invalid value changes nothing.
 */
#include "shell/commands/theme_preference.h"

#include <gtk/gtk.h>

#include "shell/commands/window_args.h"
#include "base/try.h"

namespace zm {

Result<void> apply_theme_preference(const Json* value) {
  auto theme = ZM_TRY(parse_theme(value ? *value : Json()));
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Error{"no display settings are available"};
  constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
  // Light is written as an explicit FALSE; only a reset lets the desktop decide again.
  if (theme)
    g_object_set(settings, kPreferDark, gboolean(*theme == Theme::Dark), nullptr);
  else
    gtk_settings_reset_property(settings, kPreferDark);
  return success();
}

}  // namespace zm
