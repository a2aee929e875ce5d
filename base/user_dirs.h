#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace zm {

// Per-user base directories after the XDG rules: the variable counts only when
// it is set, non-empty and absolute; otherwise the home directory plus the
// conventional suffix. The home directory is $HOME when set and non-empty,
// else the user database's entry; without either nothing can be resolved.
struct UserDirsEnv {
  std::function<std::optional<std::string>(const char*)> getenv;
  std::function<std::optional<std::string>()> passwd_home;

  // The real environment and user database; XDG_CACHE_HOME as the program
  // was started with it (see use_own_cache_dir).
  static UserDirsEnv process();
};

std::optional<std::string> home_dir(const UserDirsEnv& env);
std::optional<std::string> config_base_dir(const UserDirsEnv& env);  // XDG_CONFIG_HOME or ~/.config
std::optional<std::string> data_base_dir(const UserDirsEnv& env);    // XDG_DATA_HOME or ~/.local/share
std::optional<std::string> cache_base_dir(const UserDirsEnv& env);   // XDG_CACHE_HOME or ~/.cache

// The engine's sandbox gives every web process the whole per-user cache
// directory, read and write; other programs keep their caches there. So the
// program's own processes (the toolkit, the engine, GStreamer, the GL driver)
// use a cache directory of the program's own, `<cache base>/<identifier>`,
// made 0700, and the sandbox binds only that. Sets XDG_CACHE_HOME for the
// whole process: it must run first thing in main, before any thread exists
// or anything has asked GLib for the cache directory. On failure the process
// keeps the cache directory it was given.
Result<std::string> use_own_cache_dir(const std::string& identifier);

// XDG_CACHE_HOME as the program was started with it (nothing when it was
// unset), for the programs the desktop starts on the user's behalf, which
// keep their caches where they always do.
const std::optional<std::string>& started_cache_home();

}  // namespace zm
