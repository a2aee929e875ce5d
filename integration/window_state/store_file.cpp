#include "integration/window_state/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <glib.h>
#include <glib/gstdio.h>

#include "integration/window_state/store_format.h"
#include "base/descriptor.h"
#include "base/private_dir.h"
#include "base/try.h"

namespace zm {
namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

Error errno_error(const std::string& what, int code) { return Error{what + ": " + g_strerror(code)}; }

// The file a save must replace: the path itself, or, when it is a symbolic
// link (a store kept with the user's dotfiles, say), the file at the end of
// its chain, which need not exist yet. Relative link targets are resolved
// against the directory of the link that names them.
Result<std::string> final_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;
      return errno_error("Couldn't inspect " + current, errno);
    }
    if (!S_ISLNK(info.st_mode)) return current;
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* target = g_file_read_link(current.c_str(), &error);
    if (!target) return Error{error->message};
    if (g_path_is_absolute(target)) {
      current = target;
    } else {
      g_autofree gchar* directory = g_path_get_dirname(current.c_str());
      g_autofree gchar* joined = g_build_filename(directory, target, nullptr);
      current = joined;
    }
  }
  return errno_error("Couldn't resolve " + path, ELOOP);
}

// The plain rewrite, for a file whose directory takes no new files: the file
// keeps its inode, owner and mode. The text is written over the old bytes
// before the file is cut to its length, so a full disk fails only once the
// text outgrows the old file. A crash or failure half way leaves a mixed
// file, which the next start discards as a whole.
Result<void> write_in_place(const std::string& target, std::string_view text) {
  Descriptor file(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  if (file.get() < 0) return errno_error("Couldn't open " + target, errno);
  if (!write_all(file.get(), text) || ftruncate(file.get(), static_cast<off_t>(text.size())) != 0 ||
      fsync(file.get()) != 0)
    return errno_error("Couldn't write " + target, errno);
  if (file.close_now() != 0) return errno_error("Couldn't write " + target, errno);
  return success();
}

}  // namespace

Result<GeometryRecords> read_store_file(const std::string& path) {
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) return Error{error->message};
  return parse_store_text(std::string_view(contents, length));
}

Result<void> write_store_file(const std::string& directory, const std::string& path,
                              std::string_view text) {
  // The window's places tell where and when the user works: a directory
  // made here is the user's alone, whatever the umask. One that exists was
  // narrowed at start where the user may change it; one the user may not
  // change still takes a file the user may write, rewritten in place below.
  if (!g_file_test(directory.c_str(), G_FILE_TEST_IS_DIR)) ZM_TRY(make_private_dir(directory));
  const std::string target = ZM_TRY(final_target(path));

  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;

  // The temporary file lies beside the target, on the same file system, so
  // that the rename replaces it in one step.
  std::string temporary = target + ".XXXXXX";
  Descriptor file(g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() < 0) {
    const int saved_errno = errno;
    // A directory the user may not write to, holding a file the user may:
    // the only way left is to write the file itself. Any other reason (a
    // full disk among them) keeps the previous file as it is.
    if (saved_errno == EACCES || saved_errno == EPERM) return write_in_place(target, text);
    return errno_error("Couldn't create a temporary file beside " + target, saved_errno);
  }

  auto fail = [&](const std::string& what) -> Result<void> {
    const int saved_errno = errno;
    g_unlink(temporary.c_str());
    return errno_error(what, saved_errno);
  };
  if (!write_all(file.get(), text) || fsync(file.get()) != 0) return fail("Couldn't write " + temporary);
  // The replacement keeps the permission bits the user gave the old file; a
  // new store is the user's alone, 0600 whatever the umask.
  const mode_t mode = exists ? existing.st_mode & 07777 : 0600;
  if (fchmod(file.get(), mode) != 0)
    return fail("Couldn't set the mode of " + temporary);
  if (file.close_now() != 0) return fail("Couldn't write " + temporary);
  if (rename(temporary.c_str(), target.c_str()) != 0) return fail("Couldn't replace " + target);
  return success();
}

}  // namespace zm
