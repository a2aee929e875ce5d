/*
 * Follows a download on disk: choosing the folder, creating it, opening a hidden partial file in
 * it, and committing that file under a free name. Apart from the choice of folder, which is worked
 * out from strings alone, the tests run on real files in a fresh TempDir. They check contents and
 * whole directory listings as well as returned paths. Failures must come with messages that name
 * the folder.
 */
#include "shell/downloads/download_files.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Hidden files are listed too, while GLib leaves out `.` and `..`. A folder that cannot be opened
// gives an empty set. The names belong to the GDir, so they are copied into the set before it is
// closed.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const gchar* name = g_dir_read_name(dir)) names.insert(name);
    g_dir_close(dir);
  }
  return names;
}

// Only an absolute setting is used. An empty or relative one falls back to Downloads under home,
// and with neither known there is no folder at all.
TEST(DownloadFolder, ChoosesTheSettingThenHome) {
  const struct {
    const char* name;
    std::optional<std::string> setting, home, expected;
  } cases[] = {
      {"desktop setting", "/data/Dl", "/home/u", "/data/Dl"},
      {"no setting", std::nullopt, "/home/u", "/home/u/Downloads"},
      {"empty setting", "", "/home/u", "/home/u/Downloads"},
      {"relative setting ignored", "Dl", "/home/u", "/home/u/Downloads"},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(download_folder(c.setting, c.home), c.expected);
  }
}

TEST(DownloadFiles, MissingFolderIsCreated) {
  TempDir root;
  // Neither `a` nor `b` exists yet, so the parents have to be created along with the last folder.
  const std::string folder = root.path() + "/a/b/Downloads";
  auto prepared = prepare_download_folder(folder);
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_GE(prepared.value(), 14u);
  EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR));
}

TEST(DownloadFiles, FolderThatIsAFileIsAClearError) {
  TempDir root;
  const std::string folder = root.path() + "/Downloads";
  ASSERT_TRUE(write_file(folder, "not a folder"));
  auto prepared = prepare_download_folder(folder);
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().message.find(folder), std::string::npos) << prepared.error().message;
}

TEST(DownloadFiles, UnwritableFolderIsAClearError) {
  TempDir root;
  const std::string folder = root.path() + "/Downloads";
  // Mode 0555 lets everyone list and enter the folder but gives nobody write permission, so
  // creating a file in it must fail for an ordinary user.
  ASSERT_EQ(g_mkdir(folder.c_str(), 0555), 0);
  const std::string expected = "The download folder " + folder + " cannot be written to. Check its permissions.";
  if (geteuid() != 0) {
    auto partial = create_partial_file(folder);
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().message, expected);
    return;
  }
  // Permission bits do not bind root: the check runs in a child that has
  // become the unprivileged "nobody" and answers through its exit status.
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  // Privileges are dropped in a child because the parent must stay root for the tests after this
  // one. The chmod just before lets the other user pass through the temporary root to reach the
  // folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The groups go first and the user id last: once the process is no longer root, it may not
    // change its groups any more. Real, effective and saved ids are all set, so root cannot be
    // regained.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
      _exit(3);
    auto partial = create_partial_file(folder);
    // _exit ends the child without running exit handlers or returning into the test runner, which
    // would otherwise carry on with the tests in two processes.
    _exit(partial ? 1 : partial.error().message == expected ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so this has to hold before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a file was created, 2: another message, 3: could not drop privileges";
}

TEST(DownloadFiles, PartialFileIsHiddenAndInsideTheFolder) {
  TempDir root;
  auto first = create_partial_file(root.path());
  auto second = create_partial_file(root.path());
  ASSERT_TRUE(first && second);
  // Two downloads into the same folder at the same time must not share a partial file.
  EXPECT_NE(first.value(), second.value());
  for (const std::string& path : {first.value(), second.value()}) {
    g_autofree gchar* dir = g_path_get_dirname(path.c_str());
    g_autofree gchar* name = g_path_get_basename(path.c_str());
    EXPECT_EQ(std::string(dir), root.path());
    EXPECT_EQ(name[0], '.');
    EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR));
  }
}

TEST(DownloadFiles, CommitNeverOverwrites) {
  const struct {
    const char* name;
    // An entry ending in a slash is created as a folder, any other as a file whose content is `old
    // ` and its name.
    std::set<std::string> existing;
    std::string expected;
  } cases[] = {
      {"free name", {}, "report.pdf"},
      {"existing file", {"report.pdf"}, "report (1).pdf"},
      {"existing first alternative", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
      {"existing folder of that name", {"report.pdf/"}, "report (1).pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    std::set<std::string> before;
    // Taken by value because the trailing slash is cut off below; before then holds the bare name,
    // as a directory listing would show it.
    for (std::string name : c.existing) {
      if (name.back() == '/') {
        name.pop_back();
        ASSERT_EQ(g_mkdir((root.path() + "/" + name).c_str(), 0700), 0);
      } else {
        ASSERT_TRUE(write_file(root.path() + "/" + name, "old " + name));
      }
      before.insert(name);
    }
    auto partial = create_partial_file(root.path());
    ASSERT_TRUE(partial);
    // This text differs from every old content, so it shows which file the commit put in place.
    ASSERT_TRUE(write_file(partial.value(), "new content"));

    auto saved = commit_download(partial.value(), root.path(), "report.pdf", 255);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved.value(), root.path() + "/" + c.expected);
    EXPECT_EQ(read_file(saved.value()), "new content");
    // Every file that was there keeps its content, and the partial file is gone.
    for (const std::string& name : before)
      if (g_file_test((root.path() + "/" + name).c_str(), G_FILE_TEST_IS_REGULAR))
        EXPECT_EQ(read_file(root.path() + "/" + name), "old " + name);
    // The whole listing is compared. As names_in also reports hidden files, a partial file left
    // behind or a stray extra name would fail here.
    std::set<std::string> expected_names = before;
    expected_names.insert(c.expected);
    EXPECT_EQ(names_in(root.path()), expected_names);
  }
}

}  // namespace
}  // namespace zm
