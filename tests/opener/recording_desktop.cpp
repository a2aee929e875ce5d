/*
 * Builds a throwaway directory tree that poses as the user's desktop and reads back what was
 * launched in it. install() creates the tree under root, writes two recorder scripts plus the
 * entries that make one of them the default handler, and then redirects the environment there.
 * Each launched script leaves one file in records, and the wait functions poll that folder until
 * enough files have appeared. root is shared by all functions here, so install() has to run first
 * and remove() last.
 */
#include "tests/opener/recording_desktop.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <thread>

namespace zm::testing_support {

namespace {

// Absolute path of the temporary tree; empty before install() and after remove(). at() builds
// every path from it.
std::string root;

std::string at(const std::string& relative) { return root + "/" + relative; }

void write_file(const std::string& path, const std::string& content, int mode = 0644) {
  g_autoptr(GError) error = nullptr;
  ASSERT_TRUE(g_file_set_contents(path.c_str(), content.c_str(), static_cast<gssize>(content.size()), &error))
      << path << ": " << error->message;
  // The mode is set in a separate step because the recorder scripts need 0755 to be executable,
  // and chmod is not subject to the umask.
  ASSERT_EQ(g_chmod(path.c_str(), mode), 0) << path;
}

// A shell script that records its own arguments, NUL-separated, in a file
// named after the tag and its process id; the file appears complete or not
// at all.
std::string recorder(const std::string& tag) {
  // $$ is the shell's process id, so a handler run with id 412 ends up as records/handler.412.
  // Quoting "$@" and ending each argument with NUL keeps spaces and newlines intact. With no
  // arguments printf still applies its format once, so such a run reads back as one empty string.
  return "#!/bin/sh\n"
         "out='" + at("records") + "/" + tag + ".'$$\n"
         "printf '%s\\0' \"$@\" > \"$out.partial\" && mv \"$out.partial\" \"$out\"\n";
}

std::vector<std::vector<std::string>> runs_of(const std::string& tag) {
  std::vector<std::vector<std::string>> runs;
  g_autoptr(GDir) dir = g_dir_open(at("records").c_str(), 0, nullptr);
  if (!dir) return runs;
  while (const gchar* name = g_dir_read_name(dir)) {
    const std::string file = name;
    // The dot after the tag keeps one tag from matching another that merely starts the same, and
    // .partial files belong to runs that are still writing.
    if (!file.starts_with(tag + ".") || file.ends_with(".partial")) continue;
    g_autofree gchar* content = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(at("records/" + file).c_str(), &content, &length, nullptr)) continue;
    std::vector<std::string> arguments;
    std::string current;
    for (gsize i = 0; i < length; ++i) {
      // NUL ends an argument rather than separating two: the bytes "a\0b c\0" give {"a", "b c"}.
      if (content[i] == '\0') {
        arguments.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(content[i]);
      }
    }
    runs.push_back(std::move(arguments));
  }
  return runs;
}

std::vector<std::vector<std::string>> wait_for(const std::string& tag, size_t count,
                                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto runs = runs_of(tag);
    // count is a minimum, so more runs than asked for can come back. The folder is read before the
    // clock is checked, which gives one look even with a zero timeout; a test that expects no run
    // asks for one and waits out the whole timeout.
    if (runs.size() >= count || std::chrono::steady_clock::now() >= deadline) return runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void remove_tree(const std::string& path) {
  // The directory test follows symbolic links, so links are excluded: a link to a folder is
  // unlinked itself and its target stays untouched.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
    if (g_autoptr(GDir) dir = g_dir_open(path.c_str(), 0, nullptr))
      while (const gchar* name = g_dir_read_name(dir)) remove_tree(path + "/" + name);
    // rmdir needs an empty directory, so the children go first.
    g_rmdir(path.c_str());
  } else {
    g_unlink(path.c_str());
  }
}

}  // namespace

void RecordingDesktop::install() {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* made = g_dir_make_tmp("zelvo-opener-XXXXXX", &error);
  ASSERT_NE(made, nullptr) << error->message;
  // at() depends on root, so it is set before the first path is built.
  root = made;
  for (const char* dir : {"bin", "records", "data/applications", "config", "work"})
    ASSERT_EQ(g_mkdir_with_parents(at(dir).c_str(), 0755), 0) << dir;

  write_file(at("bin/zelvo-record-handler"), recorder("handler"), 0755);
  write_file(at("bin/") + kProgram, recorder("program"), 0755);
  write_file(at("data/applications/") + kHandlerId,
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Recording handler\n"
             "Exec=" + at("bin/zelvo-record-handler") + " %u\n"
             "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n"
             "NoDisplay=true\n");
  write_file(at("data/applications/mimeapps.list"),
             std::string("[Default Applications]\n") +
                 "x-scheme-handler/http=" + kHandlerId + "\n"
                 "x-scheme-handler/https=" + kHandlerId + "\n"
                 "inode/directory=" + kHandlerId + "\n");

  // Nothing of the machine's own desktop may answer in place of the recorder.
  g_setenv("XDG_DATA_HOME", at("data").c_str(), TRUE);
  // Left unset, this would fall back to the system directories, whose applications could then be
  // found.
  g_setenv("XDG_DATA_DIRS", at("data").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", at("config").c_str(), TRUE);
  g_setenv("XDG_CONFIG_DIRS", at("config").c_str(), TRUE);
  // GIO also looks for mimeapps files named after the current desktop; without the variable there
  // is no such name to look for.
  g_unsetenv("XDG_CURRENT_DESKTOP");
  g_setenv("GIO_USE_VFS", "local", TRUE);
  const char* path = g_getenv("PATH");
  // bin goes in front so that the recorder is found first, while the rest of PATH still provides
  // mv for the scripts.
  g_setenv("PATH", (at("bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str(), TRUE);
}

void RecordingDesktop::remove() {
  if (!root.empty()) remove_tree(root);
  // With root empty a second call does nothing, instead of deleting from a stale path.
  root.clear();
}

std::string RecordingDesktop::work_directory() { return at("work"); }

void RecordingDesktop::clear_records() {
  g_autoptr(GDir) dir = g_dir_open(at("records").c_str(), 0, nullptr);
  if (!dir) return;
  while (const gchar* name = g_dir_read_name(dir)) g_unlink(at(std::string("records/") + name).c_str());
}

std::vector<std::vector<std::string>> RecordingDesktop::wait_for_handler_runs(size_t count,
                                                                             std::chrono::milliseconds timeout) {
  return wait_for("handler", count, timeout);
}

std::vector<std::vector<std::string>> RecordingDesktop::wait_for_program_runs(size_t count,
                                                                             std::chrono::milliseconds timeout) {
  return wait_for("program", count, timeout);
}

}  // namespace zm::testing_support
