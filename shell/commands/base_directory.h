#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/user_dirs.h"

namespace zm {

// The directories a page can ask for by number. The numbers are part of the
// page interface and never change:
//
//    1 audio         XDG_MUSIC_DIR of user-dirs.dirs
//    2 cache         $XDG_CACHE_HOME, else ~/.cache
//    3 config        $XDG_CONFIG_HOME, else ~/.config
//    4 data          $XDG_DATA_HOME, else ~/.local/share
//    5 localData     the same as data: XDG has no machine-local data base
//    6 document      XDG_DOCUMENTS_DIR
//    7 download      XDG_DOWNLOAD_DIR
//    8 picture       XDG_PICTURES_DIR
//    9 public        XDG_PUBLICSHARE_DIR
//   10 video         XDG_VIDEOS_DIR
//   11 resource      the directory that holds the running executable
//   12 temp          $TMPDIR, else /tmp
//   13 appConfig     config/<identifier>
//   14 appData       data/<identifier>
//   15 appLocalData  localData/<identifier>
//   16 appCache      cache/<identifier>
//   17 appLog        localData/<identifier>/logs
//   18 desktop       XDG_DESKTOP_DIR, else ~/Desktop
//   19 executable    $XDG_BIN_HOME, else ~/.local/bin
//   20 font          data/fonts
//   21 home          $HOME, else the user database's home
//   22 runtime       $XDG_RUNTIME_DIR (no fallback)
//   23 template      XDG_TEMPLATES_DIR
//
// An XDG variable counts only when it is set, non-empty and absolute. The
// user directories come from user-dirs.dirs in the config base, read the way
// xdg-user-dirs writes it; only the desktop has a fallback.
enum class BaseDirectory : uint32_t {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

std::optional<BaseDirectory> base_directory_from_number(uint32_t number);
std::string_view base_directory_name(BaseDirectory directory);

// Everything the resolution reads from outside, so tests can supply their own.
struct DirectoryEnv {
  UserDirsEnv user;
  std::function<std::optional<std::string>(const std::string& path)> read_file;
  std::function<std::optional<std::string>()> executable_path;

  static DirectoryEnv process();  // the real environment, files and /proc/self/exe
};

// Parses user-dirs.dirs: lines of the form XDG_NAME_DIR="$HOME/sub" or
// XDG_NAME_DIR="/abs", with backslash escapes inside the quotes; comments and
// lines of any other form are skipped. Maps "XDG_NAME_DIR" to its path.
std::map<std::string, std::string> parse_user_dirs(std::string_view content, std::string_view home);

// The absolute path of the directory, or why it has none here ("the runtime
// directory is not available").
Result<std::string> resolve_base_directory(BaseDirectory directory, const DirectoryEnv& env,
                                           std::string_view identifier);

}  // namespace zm
