#include "shell/commands/builtin_groups.h"

namespace zm {

std::vector<CommandGroup> builtin_command_groups(ShellServices& shell) {
  std::vector<CommandGroup> groups;
  groups.push_back(path_commands(shell));
  // The event group (shell/commands/event_commands.cpp) belongs with the
  // shell's event delivery and is written beside it.
  groups.push_back(event_commands(shell));
  groups.push_back(window_commands(shell));
  groups.push_back(webview_commands(shell));
  groups.push_back(app_commands(shell));
  groups.push_back(resources_commands(shell));
  groups.push_back(image_commands(shell));
  groups.push_back(menu_commands(shell));
  return groups;
}

}  // namespace zm
