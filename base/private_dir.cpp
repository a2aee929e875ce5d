/*
 * Creates or tightens directories so that group and others have no access. Creation tries mkdir
 * first and falls back to narrowing when the path already exists; narrowing reads the current mode
 * and calls chmod only if group or other bits are set.
 */
#include "base/private_dir.h"

#include <sys/stat.h>

#include <cerrno>

#include <glib.h>
#include <glib/gstdio.h>

namespace zm {
namespace {

Error errno_error(const std::string& what, int code) { return Error{what + ": " + g_strerror(code)}; }

}  // namespace

// The set-id and sticky bits survive the mask: 02750 becomes 02700, while 0700 gives nullopt and
// needs no chmod.
std::optional<mode_t> narrowed_private_mode(mode_t mode) {
  if ((mode & 077) == 0) return std::nullopt;
  return mode & 07700;
}

Result<void> narrow_private_dir(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a directory passes and chmod changes its target.
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return success();
    return errno_error("Couldn't inspect " + path, errno);
  }
  if (!S_ISDIR(info.st_mode)) return Error{path + " is not a directory"};
  if (auto narrowed = narrowed_private_mode(info.st_mode & 07777)) {
    if (chmod(path.c_str(), *narrowed) != 0) return errno_error("Couldn't restrict " + path, errno);
  }
  return success();
}

Result<void> make_private_dir(const std::string& path) {
  g_autofree gchar* parent = g_path_get_dirname(path.c_str());
  if (g_mkdir_with_parents(parent, 0777) != 0) return errno_error("Couldn't create " + std::string(parent), errno);
  if (g_mkdir(path.c_str(), 0700) == 0) {
    // The umask may have taken bits from the owner too; set the mode itself.
    if (chmod(path.c_str(), 0700) != 0) return errno_error("Couldn't restrict " + path, errno);
    return success();
  }
  if (errno != EEXIST) return errno_error("Couldn't create " + path, errno);
  return narrow_private_dir(path);
}

}  // namespace zm
