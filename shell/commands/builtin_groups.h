#pragma once

#include <vector>

#include "shell/bridge/command.h"
#include "shell/commands/shell_services.h"

namespace zm {

// The shell's own command groups, reached by pages as "plugin:<group>|<command>".
// Each group keeps what it needs from `shell`, which must outlive the groups.
std::vector<CommandGroup> builtin_command_groups(ShellServices& shell);

CommandGroup path_commands(ShellServices& shell);
CommandGroup event_commands(ShellServices& shell);
CommandGroup window_commands(ShellServices& shell);
CommandGroup webview_commands(ShellServices& shell);
CommandGroup app_commands(ShellServices& shell);
CommandGroup resources_commands(ShellServices& shell);
CommandGroup image_commands(ShellServices& shell);
CommandGroup menu_commands(ShellServices& shell);

}  // namespace zm
