#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shell/browsing/notice_text.h"
#include "shell/browsing/shortcut_keys.h"

namespace zm {

// The program's choices for how every web view of the shell behaves as part
// of a desktop app. The shell knows no application: the entry point fills
// this in and hands it over before the run.
struct BrowsingOptions {
  // Origins ("https://host[:port]") whose pages may open pop-up windows.
  // Empty: no page may open one.
  std::vector<std::string> popup_origins;
  // How many pop-up windows may be open at once, across the whole program.
  std::size_t max_popups = 8;
  // The workspace site's origin ("https://host[:port]"): a described
  // window showing a page of any other origin says so in its origin bar.
  std::string workspace_origin;
  // Whether the engine's developer tools (and "Inspect Element") exist.
  bool developer_tools = false;
  // The program's home page, which every error page offers as "Go to the
  // Workspace". Empty: error pages offer no such way.
  std::string home_address;
  // Whether the zoom keys and Ctrl+scroll zoom the page (the window
  // description's zoomHotkeysEnabled); pop-ups keep them.
  ZoomKeys zoom_keys = ZoomKeys::Enabled;
  // A line shown above the page from the start (the saved sign-in was
  // damaged, say); none when empty.
  std::optional<NoticeText> start_notice;
  // The web view's data directory, whose room a window of the description
  // watches: the engine loses what it cannot write there. None: no watch.
  std::optional<std::string> data_dir;
};

}  // namespace zm
