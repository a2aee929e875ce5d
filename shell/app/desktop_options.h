#pragma once

#include <string>
#include <vector>

namespace zm {

// The program's choices for how the shell behaves as a desktop app: which
// sites may reach the desktop and how the program names itself there. The
// shell fills nothing in on its own; without these, no origin may notify.
struct DesktopOptions {
  // Absolute https URLs; their origins may show desktop notifications. Every
  // other permission request from any origin is denied.
  std::vector<std::string> notification_origins;
  // How notifications name their sender, and the icon name of the program's
  // installed icon and desktop entry.
  std::string app_name;
  std::string icon_name;
};

}  // namespace zm
