#pragma once

#include <memory>
#include <string>

#include "shell/commands/command_helpers.h"
#include "shell/commands/shell_services.h"
#include "shell/window/webview_window.h"

namespace zm::commands {

// The window a command acts on: the one named by its `label` argument, else
// the caller's own. A window whose native side is gone counts as not found.
// Main thread only.
inline Result<std::shared_ptr<WebViewWindow>> find_target_window(ShellServices& shell,
                                                                 const CommandCall& call) {
  const std::string label = target_label(call);
  auto window = shell.find_window(label);
  if (!window || !window->native()) return Error{"window not found: " + label};
  return window;
}

}  // namespace zm::commands
