#include "src/browsing_choices.h"

#include "config/build_settings.h"
#include "shell/browsing/popup_rule.h"

namespace zm {

BrowsingOptions browsing_choices() {
  BrowsingOptions options;
  // The dashboard's address is a build constant; should it ever not be an
  // http(s) address, no page may open pop-ups rather than any.
  if (auto workspace = web_origin_of(ZELVO_DASHBOARD_URL)) {
    options.popup_origins.push_back(*workspace);
    options.workspace_origin = *workspace;
  }
  options.max_popups = 8;
  options.developer_tools = ZELVO_DEVELOPER_TOOLS;
  options.home_address = ZELVO_DASHBOARD_URL;
  return options;
}

}  // namespace zm
