#include "base/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zm {

UserDirsEnv UserDirsEnv::process() {
  return {
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      },
      []() -> std::optional<std::string> {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_dir)
          return std::nullopt;
        return std::string(found->pw_dir);
      },
  };
}

std::optional<std::string> home_dir(const UserDirsEnv& env) {
  if (auto home = env.getenv("HOME"); home && !home->empty()) return home;
  if (auto home = env.passwd_home(); home && !home->empty()) return home;
  return std::nullopt;
}

static std::optional<std::string> base_dir(const UserDirsEnv& env, const char* variable,
                                           const char* home_suffix) {
  if (auto value = env.getenv(variable); value && !value->empty() && value->front() == '/')
    return value;
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  return *home + "/" + home_suffix;
}

std::optional<std::string> config_base_dir(const UserDirsEnv& env) {
  return base_dir(env, "XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> data_base_dir(const UserDirsEnv& env) {
  return base_dir(env, "XDG_DATA_HOME", ".local/share");
}

}  // namespace zm
