#pragma once

#include "shell/bridge/command.h"

namespace zm {

// Sets the application's dark preference from a page's theme value: "dark",
// "light", or null (or absent) for the desktop's own setting again. GTK 3
// keeps one such preference for the whole application, so a window's theme
// and the application's theme are the same setting. Main thread only.
Result<void> apply_theme_preference(const Json* value);

}  // namespace zm
