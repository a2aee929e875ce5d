/*
 * Fills in the shell's configuration from literals and build settings: one window description,
 * then the product, version and bundle values around it.
 */
#include "config/app_config.h"

#include "config/build_settings.h"

namespace zm {

const char* workspace_host() { return ZELVO_WORKSPACE_HOST; }

AppConfig make_app_config() {
  WindowDefinition main_window;
  // The capability in config/grants.cpp lists its window as "main", so a new label here needs the
  // same change there.
  main_window.label = "main";
  main_window.url = ZELVO_DASHBOARD_URL;
  main_window.title = "Zelvo Meridan";
  main_window.width = 1320;
  main_window.height = 860;
  main_window.min_width = 940;
  main_window.min_height = 620;
  main_window.center = true;
  main_window.theme = Theme::Dark;
  main_window.background_color = Rgba{14, 15, 22, 255};

  AppConfig config;
  config.product_name = "Zelvo Meridan";
  config.version = "1.0.0";
  config.identifier = kBundleIdentifier;
  config.app.windows.push_back(std::move(main_window));
  config.build.frontend_dist = "../dist";
  config.bundle.targets = "all";
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  return config;
}

}  // namespace zm
