/*
 * Resolves per-user config, data and cache directories through an environment passed in as
 * callbacks, and can move the process's own cache into a private subdirectory. Each lookup tries
 * its variable, then the home directory plus a suffix. use_own_cache_dir records the starting
 * XDG_CACHE_HOME before overwriting it; from then on UserDirsEnv::process answers with the
 * recorded value, so cache_base_dir keeps giving the user's directory.
 */
#include "base/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/private_dir.h"
#include "base/try.h"

namespace zm {
namespace {

// Holds nullopt both before use_own_cache_dir has run and when the variable was unset at that
// point.
std::optional<std::string>& started_cache_home_value() {
  static std::optional<std::string> value;
  return value;
}
bool own_cache_in_use = false;

}  // namespace

UserDirsEnv UserDirsEnv::process() {
  return {
      [](const char* name) -> std::optional<std::string> {
        // The program's own directories (and the ones it names to pages)
        // follow the user's environment, not the cache directory the
        // program gave its engine.
        if (own_cache_in_use && std::string_view(name) == "XDG_CACHE_HOME") return started_cache_home_value();
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      },
      []() -> std::optional<std::string> {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        // getpwuid_r returns 0 with found left null when the user has no entry, so both are
        // checked.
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
  // A relative value such as cache/tmp is ignored; with HOME=/home/u the cache lookup then gives
  // /home/u/.cache.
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

std::optional<std::string> cache_base_dir(const UserDirsEnv& env) {
  return base_dir(env, "XDG_CACHE_HOME", ".cache");
}

const std::optional<std::string>& started_cache_home() { return started_cache_home_value(); }

Result<std::string> use_own_cache_dir(const std::string& identifier) {
  const UserDirsEnv env = UserDirsEnv::process();
  // Must precede setenv, which replaces the value. On a repeated call env returns the recorded
  // value, so the identifier is not appended twice.
  started_cache_home_value() = env.getenv("XDG_CACHE_HOME");
  auto base = cache_base_dir(env);
  if (!base) return Error{"no home directory for a cache directory"};
  const std::string own = *base + "/" + identifier;
  ZM_TRY(make_private_dir(own));
  // Before any thread: setenv is not safe while another thread reads the
  // environment.
  if (setenv("XDG_CACHE_HOME", own.c_str(), 1) != 0) return Error{"cannot set XDG_CACHE_HOME"};
  // Set last, so that a failure above on the first call leaves lookups reading the live
  // environment.
  own_cache_in_use = true;
  return own;
}

}  // namespace zm
