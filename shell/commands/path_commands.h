#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/bridge/command.h"
#include "shell/commands/base_directory.h"

namespace zm {

// The path group over an environment of its own, so it runs without a shell.
// `current_dir` gives the directory relative paths resolve against.
CommandGroup make_path_commands(std::string identifier, DirectoryEnv env,
                                std::function<std::optional<std::string>()> current_dir);

}  // namespace zm
