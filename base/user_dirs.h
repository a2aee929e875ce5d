#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zm {

// Per-user base directories after the XDG rules: the variable counts only when
// it is set, non-empty and absolute; otherwise the home directory plus the
// conventional suffix. The home directory is $HOME when set and non-empty,
// else the user database's entry; without either nothing can be resolved.
struct UserDirsEnv {
  std::function<std::optional<std::string>(const char*)> getenv;
  std::function<std::optional<std::string>()> passwd_home;

  static UserDirsEnv process();  // the real environment and user database
};

std::optional<std::string> home_dir(const UserDirsEnv& env);
std::optional<std::string> config_base_dir(const UserDirsEnv& env);  // XDG_CONFIG_HOME or ~/.config
std::optional<std::string> data_base_dir(const UserDirsEnv& env);    // XDG_DATA_HOME or ~/.local/share

}  // namespace zm
