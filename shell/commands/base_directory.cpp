/*
 * Resolves the numbered base directories to absolute, normalized paths. A request goes through
 * resolve_base_directory, which maps each application directory to its base plus a suffix and
 * leaves the rest to plain(). That function reads XDG variables, the home directory,
 * user-dirs.dirs or the executable's path. All outside input comes through DirectoryEnv, and
 * nothing is cached, so each call sees the current environment. Helpers report a missing directory
 * as an empty optional, which becomes an error only at the end.
 */
#include "shell/commands/base_directory.h"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "shell/commands/path_ops.h"

namespace zm {

namespace {

// The order must follow the BaseDirectory numbers, as the index is the number minus one: desktop
// is 18 and sits at index 17. The array's size is also the upper limit for valid numbers.
constexpr std::array<std::string_view, 23> kNames = {
    "audio",      "cache",     "config",       "data",     "localData", "document",
    "download",   "picture",   "public",       "video",    "resource",  "temp",
    "appConfig",  "appData",   "appLocalData", "appCache", "appLog",    "desktop",
    "executable", "font",      "home",         "runtime",  "template",
};

Error unavailable(BaseDirectory directory) {
  return Error{"the " + std::string(base_directory_name(directory)) +
               " directory is not available"};
}

// A relative or empty value counts as unset, so callers go on to their fallback if they have one.
std::optional<std::string> xdg_variable(const DirectoryEnv& env, const char* name) {
  auto value = env.user.getenv(name);
  if (value && !value->empty() && value->front() == '/') return value;
  return std::nullopt;
}

std::optional<std::string> xdg_base(const DirectoryEnv& env, const char* variable,
                                    const char* home_suffix) {
  if (auto value = xdg_variable(env, variable)) return value;
  auto home = home_dir(env.user);
  if (!home) return std::nullopt;
  return *home + "/" + home_suffix;
}

// The home directory is needed even when the entry is absolute, because the parser is given it to
// expand $HOME. The file is read and parsed again on every call, and a missing file, reader or key
// gives an empty result.
std::optional<std::string> user_dir(const DirectoryEnv& env, const char* key) {
  auto home = home_dir(env.user);
  if (!home) return std::nullopt;
  auto config = config_base_dir(env.user);
  if (!config || !env.read_file) return std::nullopt;
  auto content = env.read_file(*config + "/user-dirs.dirs");
  if (!content) return std::nullopt;
  auto dirs = parse_user_dirs(*content, *home);
  auto it = dirs.find(key);
  if (it == dirs.end()) return std::nullopt;
  return it->second;
}

// Handles the directories that do not depend on the application identifier. An empty result means
// unavailable.
std::optional<std::string> plain(BaseDirectory directory, const DirectoryEnv& env) {
  switch (directory) {
    case BaseDirectory::Audio: return user_dir(env, "XDG_MUSIC_DIR");
    case BaseDirectory::Cache: return xdg_base(env, "XDG_CACHE_HOME", ".cache");
    case BaseDirectory::Config: return config_base_dir(env.user);
    case BaseDirectory::Data:
    case BaseDirectory::LocalData: return data_base_dir(env.user);
    case BaseDirectory::Document: return user_dir(env, "XDG_DOCUMENTS_DIR");
    case BaseDirectory::Download: return user_dir(env, "XDG_DOWNLOAD_DIR");
    case BaseDirectory::Picture: return user_dir(env, "XDG_PICTURES_DIR");
    case BaseDirectory::Public: return user_dir(env, "XDG_PUBLICSHARE_DIR");
    case BaseDirectory::Video: return user_dir(env, "XDG_VIDEOS_DIR");
    case BaseDirectory::Template: return user_dir(env, "XDG_TEMPLATES_DIR");
    case BaseDirectory::Desktop: {
      // The fallback covers a missing file as well as a missing entry, so the desktop resolves
      // whenever the home directory is known.
      if (auto dir = user_dir(env, "XDG_DESKTOP_DIR")) return dir;
      auto home = home_dir(env.user);
      return home ? std::optional(*home + "/Desktop") : std::nullopt;
    }
    case BaseDirectory::Resource: {
      auto exe = env.executable_path ? env.executable_path() : std::nullopt;
      // The directory is derived from the executable's path, so a relative path is refused: it
      // would depend on the working directory.
      if (!exe || !path_ops::is_absolute(*exe)) return std::nullopt;
      auto dir = path_ops::dirname(*exe);
      return dir ? std::optional(dir.value()) : std::nullopt;
    }
    case BaseDirectory::Temp: {
      auto tmp = env.user.getenv("TMPDIR");
      if (tmp && path_ops::is_absolute(*tmp)) return tmp;
      return std::string("/tmp");
    }
    case BaseDirectory::Executable: return xdg_base(env, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::Font: {
      auto data = data_base_dir(env.user);
      return data ? std::optional(*data + "/fonts") : std::nullopt;
    }
    case BaseDirectory::Home: return home_dir(env.user);
    case BaseDirectory::Runtime: return xdg_variable(env, "XDG_RUNTIME_DIR");
    default: return std::nullopt;  // the app* directories are built on the others
  }
}

}  // namespace

// The range is checked before the cast, so 0 and 24 give nothing instead of an enum value without
// a name.
std::optional<BaseDirectory> base_directory_from_number(uint32_t number) {
  if (number < 1 || number > kNames.size()) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

std::string_view base_directory_name(BaseDirectory directory) {
  // The subtraction is unsigned: a value of 0 wraps to the largest number, fails the bound and
  // yields "unknown".
  const auto index = static_cast<uint32_t>(directory) - 1;
  return index < kNames.size() ? kNames[index] : std::string_view("unknown");
}

DirectoryEnv DirectoryEnv::process() {
  return {
      UserDirsEnv::process(),
      [](const std::string& path) -> std::optional<std::string> {
        g_autofree gchar* contents = nullptr;
        gsize length = 0;
        // g_autofree releases the buffer on either return. The string is built with the length, so
        // a zero byte in the file does not cut it short.
        if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
        return std::string(contents, length);
      },
      []() -> std::optional<std::string> {
        g_autofree gchar* target = g_file_read_link("/proc/self/exe", nullptr);
        if (!target) return std::nullopt;
        return std::string(target);
      },
  };
}

// Works line by line and skips a malformed line without giving up on the rest. With home
// "/home/u", the line XDG_MUSIC_DIR="$HOME/Music" maps XDG_MUSIC_DIR to "/home/u/Music".
std::map<std::string, std::string> parse_user_dirs(std::string_view content, std::string_view home) {
  std::map<std::string, std::string> dirs;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    // Set before any of the checks below, since each of them may continue to the next line.
    start = end + 1;

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with("XDG_")) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key(line.substr(0, equals));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    if (!key.ends_with("_DIR")) continue;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (value.empty() || value.front() != '"') continue;
    value.remove_prefix(1);

    std::string path;
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      // Only a slash or the closing quote may follow $HOME. This refuses "$HOMEWORK", while
      // "$HOME" alone stands for the home directory.
      if (!value.empty() && value.front() != '/' && value.front() != '"') continue;
      // The loop below appends the remainder, including its leading slash, to the home path.
      path = home;
    } else if (value.empty() || value.front() != '/') {
      continue;  // only "$HOME/..." and absolute paths are valid
    }
    bool closed = false;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '"') {
        closed = true;
        break;
      }
      // Skipping the backslash takes the next character literally, so an escaped quote becomes
      // part of the path and does not end it.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      path += value[i];
    }
    if (!closed) continue;
    auto normalized = path_ops::normalize(path);
    // Assignment lets a later line for the same key replace an earlier one.
    if (normalized) dirs[key] = normalized.value();
  }
  return dirs;
}

Result<std::string> resolve_base_directory(BaseDirectory directory, const DirectoryEnv& env,
                                           std::string_view identifier) {
  std::optional<std::string> path;
  // With identifier "demo" and data base "/home/u/.local/share", appLog becomes
  // "/home/u/.local/share/demo/logs".
  std::string suffix = "/" + std::string(identifier);
  switch (directory) {
    case BaseDirectory::AppConfig: path = plain(BaseDirectory::Config, env); break;
    case BaseDirectory::AppData: path = plain(BaseDirectory::Data, env); break;
    case BaseDirectory::AppLocalData: path = plain(BaseDirectory::LocalData, env); break;
    case BaseDirectory::AppCache: path = plain(BaseDirectory::Cache, env); break;
    case BaseDirectory::AppLog:
      path = plain(BaseDirectory::LocalData, env);
      suffix += "/logs";
      break;
    default:
      path = plain(directory, env);
      // Directories that are not the application's own must not carry the identifier.
      suffix.clear();
      break;
  }
  // The last check for all cases, including a base that came out relative, so what is normalized
  // below always starts with a slash.
  if (!path || !path_ops::is_absolute(*path)) return unavailable(directory);
  return path_ops::normalize(*path + suffix);
}

}  // namespace zm
