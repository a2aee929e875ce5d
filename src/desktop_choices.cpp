#include "src/desktop_choices.h"

namespace zm {

DesktopOptions desktop_choices(const Context& context) {
  DesktopOptions options;
  for (const WindowDefinition& window : context.config.app.windows)
    if (window.label == "main") options.notification_origins.push_back(window.url);
  options.app_name = context.config.product_name;
  // The installed icon and desktop entry are both named after the package.
  options.icon_name = context.package.package_name;
  return options;
}

}  // namespace zm
