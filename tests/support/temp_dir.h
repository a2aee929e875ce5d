/*
 * Gives a test a scratch directory of its own, with small helpers to write, read and list files.
 * TempDir makes the directory when constructed and deletes the whole tree when destroyed, so its
 * paths are good only while it lives. The helpers do not assert; a failure shows in what they
 * return.
 */
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>

#include "base/user_dirs.h"

namespace zm::testing {

// A private directory removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    g_autofree gchar* made = g_dir_make_tmp("zelvo-test-XXXXXX", nullptr);
    // An empty path marks a failed creation, and remove_tree then does nothing.
    path_ = made ? made : "";
  }
  ~TempDir() { remove_tree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // An environment whose configuration base is this directory.
  UserDirsEnv config_env() const {
    // The lambda holds its own copy, so the environment may outlive this object.
    std::string base = path_;
    return {[base](const char* name) -> std::optional<std::string> {
              if (std::string(name) == "XDG_CONFIG_HOME") return base;
              return std::nullopt;
            },
            []() -> std::optional<std::string> { return std::nullopt; }};
  }

 private:
  static void remove_tree(const std::string& path) {
    if (path.empty()) return;
    struct stat info {};
    // lstat, so a symbolic link is itself removed and its target is never entered.
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
      // A directory whose permissions a test took away could otherwise not be listed or emptied.
      chmod(path.c_str(), 0700);
      if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) remove_tree(path + "/" + name);
        g_dir_close(dir);
      }
      g_rmdir(path.c_str());
    } else {
      g_unlink(path.c_str());
    }
  }

  std::string path_;
};

inline std::optional<std::string> read_file(const std::string& path) {
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  return std::string(contents, length);
}

inline bool write_file(const std::string& path, const std::string& text) {
  return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

// The names in a directory, sorted.
inline std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  if (GDir* handle = g_dir_open(dir.c_str(), 0, nullptr)) {
    while (const gchar* name = g_dir_read_name(handle)) names.emplace_back(name);
    g_dir_close(handle);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zm::testing
