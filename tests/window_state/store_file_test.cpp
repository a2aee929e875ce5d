// Saving the store file over what the user has made of it: symbolic links,
// permission bits, a directory that takes no new files, a full disk, and a
// save killed half way. Cases that need another user or a mount run only as
// root (as CI does) and say so when skipped.

#include "integration/window_state/store_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>

#include "case_name.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::PrintTo;
using testing::entries_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Both texts are 44 bytes long and differ only in label and numbers. One therefore tells which
// save is on disk, but neither could show a leftover tail of the other; tests that care about
// length pad with spaces.
constexpr const char* kOld = "{\"old\": [1,1,1,1,1,1,false,true,true,false]}";
constexpr const char* kNew = "{\"new\": [2,2,2,2,2,2,false,true,true,false]}";

// Uses lstat, so a symbolic link is described itself rather than the file behind it; to check a
// target's mode, pass the target's own path. If the call fails, the test is marked failed but goes
// on with a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// g_file_read_link gives null for anything that is not a link. That becomes an empty string, so a
// comparison fails plainly instead of building a string from null.
std::string link_of(const std::string& path) {
  g_autofree gchar* target = g_file_read_link(path.c_str(), nullptr);
  return target ? target : "";
}

// Runs a program found through PATH and waits for it. The result is true only for exit status 0; a
// program that cannot be started, exits otherwise or dies from a signal gives false. `errors`
// receives the child's standard error and stays untouched if the start itself fails.
bool run(const std::vector<std::string>& argv, std::string* errors = nullptr) {
  std::vector<char*> args;
  // GLib wants a null-terminated array of non-const pointers. They borrow from the strings in
  // `argv`, which outlive the blocking call.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  g_autofree gchar* err = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err,
                    &status, nullptr))
    return false;
  if (errors && err) *errors = err;
  return g_spawn_check_wait_status(status, nullptr);
}

// -- symbolic links -------------------------------------------------------

struct LinkCase {
  const char* name;
  // The link's text, relative to the test's directory layout: the store sits
  // in "config/", the dotfiles in "dotfiles/".
  const char* link_text;
  const char* target;       // the file the chain ends at, from the test directory
  const char* second_link;  // a link the first link names, and its text; empty for none
  const char* second_text;
  bool target_exists;
};

class SymlinkedStore : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymlinkedStore, ReplacesTheFileItPointsToAndStaysALink) {
  const LinkCase& c = GetParam();
  TempDir dir;
  const std::string config = dir.path() + "/config";
  const std::string dotfiles = dir.path() + "/dotfiles";
  ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0755), 0);
  ASSERT_EQ(g_mkdir_with_parents(dotfiles.c_str(), 0755), 0);
  const std::string target = dir.path() + "/" + c.target;
  // Without this file the link dangles, and the save has to create the file at the link's end.
  if (c.target_exists) {
    ASSERT_TRUE(write_file(target, kOld));
    // 0600 is not what a new file gets under the common umask 022 (0644), so the mode check below
    // shows that the bits were carried over.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  }
  // The table cannot know the temporary directory, so a leading "/" stands for it:
  // "/dotfiles/window-state.json" becomes an absolute path inside the test directory.
  // "../dotfiles/window-state.json" is used as written and resolves from config/.
  const std::string link_text = std::string(c.link_text).starts_with("/") ? dir.path() + c.link_text
                                                                          : std::string(c.link_text);
  const std::string store = config + "/.window-state.json";
  ASSERT_EQ(symlink(link_text.c_str(), store.c_str()), 0);
  // In the chain, dotfiles/current holds the bare text "window-state.json", which counts from
  // dotfiles/, where that link lies. Resolving it from config/ would write the wrong file, and the
  // checks on the target and on both listings would fail.
  if (*c.second_link) {
    const std::string second_text = std::string(c.second_text).starts_with("/") ? dir.path() + c.second_text
                                                                                : std::string(c.second_text);
    ASSERT_EQ(symlink(second_text.c_str(), (dir.path() + "/" + c.second_link).c_str()), 0);
  }

  auto saved = write_store_file(config, store, kNew);
  ASSERT_TRUE(saved.ok()) << saved.error().message;

  EXPECT_TRUE(S_ISLNK(stat_of(store).st_mode)) << "the link was replaced by a file";
  // The link's text is compared too, so a link remade with a resolved path would not pass.
  EXPECT_EQ(link_of(store), link_text);
  EXPECT_EQ(read_file(target), kNew);
  EXPECT_EQ(read_file(store), kNew);
  EXPECT_TRUE(S_ISREG(stat_of(target).st_mode));
  if (c.target_exists) EXPECT_EQ(stat_of(target).st_mode & 07777, 0600u);
  // No temporary file is left in either directory.
  EXPECT_EQ(entries_of(config), std::vector<std::string>{".window-state.json"});
  // Vector equality depends on order, so "current" must stand before "window-state.json".
  std::vector<std::string> expected{"window-state.json"};
  if (*c.second_link) expected.insert(expected.begin(), "current");
  EXPECT_EQ(entries_of(dotfiles), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SymlinkedStore,
    ::testing::Values(
        LinkCase{"AbsoluteLink", "/dotfiles/window-state.json", "dotfiles/window-state.json", "", "", true},
        LinkCase{"RelativeLink", "../dotfiles/window-state.json", "dotfiles/window-state.json", "", "", true},
        LinkCase{"ChainOfTwoLinks", "../dotfiles/current", "dotfiles/window-state.json", "dotfiles/current",
                 "window-state.json", true},
        LinkCase{"LinkToAFileNotMadeYet", "../dotfiles/window-state.json", "dotfiles/window-state.json", "", "",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The link names itself, so following it never reaches a file. The save has to report failure and
// leave the link as the directory's only entry.
TEST(StoreFile, LinkLoopFailsAndTouchesNothing) {
  TempDir dir;
  const std::string store = dir.path() + "/.window-state.json";
  ASSERT_EQ(symlink(".window-state.json", store.c_str()), 0);
  EXPECT_FALSE(write_store_file(dir.path(), store, kNew).ok());
  EXPECT_EQ(link_of(store), ".window-state.json");
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{".window-state.json"});
}

// -- permission bits ------------------------------------------------------

struct ModeCase {
  const char* name;
  // Set on the file before the save and expected unchanged after it.
  mode_t mode;
};

class ExistingMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ExistingMode, CarriesOverToTheReplacement) {
  TempDir dir;
  const std::string store = dir.path() + "/.window-state.json";
  ASSERT_TRUE(write_file(store, kOld));
  ASSERT_EQ(chmod(store.c_str(), GetParam().mode), 0);
  // A fixed umask makes the 0664 case meaningful: creating a file with 0664 under 022 yields 0644,
  // so the group's write bit survives only if the mode is set explicitly. The umask belongs to the
  // whole process, so it is restored before an assertion can leave the test early.
  const mode_t saved_mask = umask(022);
  auto saved = write_store_file(dir.path(), store, kNew);
  umask(saved_mask);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(read_file(store), kNew);
  EXPECT_EQ(stat_of(store).st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Table, ExistingMode,
                         ::testing::Values(ModeCase{"PrivateToTheUser", 0600}, ModeCase{"GroupReadable", 0640},
                                           ModeCase{"GroupWritableDespiteTheUmask", 0664},
                                           ModeCase{"ReadOnly", 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFile, HardLinkKeepsTheOldText) {
  // Replacing the file breaks a hard link to it; docs/design.md says so.
  TempDir dir;
  const std::string store = dir.path() + "/.window-state.json";
  const std::string other = dir.path() + "/other-name";
  ASSERT_TRUE(write_file(store, kOld));
  ASSERT_EQ(link(store.c_str(), other.c_str()), 0);
  ASSERT_TRUE(write_store_file(dir.path(), store, kNew).ok());
  EXPECT_EQ(read_file(store), kNew);
  // The second name still leads to the old inode, which shows that the save put a new file under
  // `store` and did not write into the existing one.
  EXPECT_EQ(read_file(other), kOld);
}

// -- another user: a directory that takes no new files ---------------------

constexpr uid_t kNobody = 65534;

// Root prepares a directory that only root can write, then a separate process saves as the other
// user while the test keeps its own rights. Each test picks the path the save takes by changing
// owner or mode of the directory and the file.
class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the save as another user";
    g_autofree gchar* setpriv = g_find_program_in_path("setpriv");
    if (!setpriv) GTEST_SKIP() << "setpriv is not installed";
    // The other user needs search permission on every parent directory to reach config at all;
    // 0755 grants that without the right to create files.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(store, kOld));
  }

  // Saves as the unprivileged user; the failure's text goes to `errors`.
  bool save_as_nobody(std::string* errors = nullptr) {
    // Clearing the supplementary groups keeps root's group memberships from granting access. No
    // shell is involved, so the quotes and brackets in kNew arrive unchanged.
    return run({"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                "--clear-groups", STORE_FILE_WRITER, config, store, kNew},
               errors);
  }

  // Members are initialised in declaration order, and each path is built from the one before it,
  // so this order must stay.
  TempDir dir;
  std::string config = dir.path() + "/config";
  std::string store = config + "/.window-state.json";
};

TEST_F(AsAnotherUser, UnwritableDirectoryWritableFileIsRewrittenInPlace) {
  ASSERT_EQ(chown(store.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(store.c_str(), 0600), 0);
  // An unchanged inode number after the save proves that the file was rewritten in place.
  const ino_t inode = stat_of(store).st_ino;
  std::string errors;
  ASSERT_TRUE(save_as_nobody(&errors)) << errors;
  EXPECT_EQ(read_file(store), kNew);
  EXPECT_EQ(stat_of(store).st_ino, inode);
  EXPECT_EQ(stat_of(store).st_mode & 07777, 0600u);
  EXPECT_EQ(stat_of(store).st_uid, kNobody);
  EXPECT_EQ(entries_of(config), std::vector<std::string>{".window-state.json"});
}

TEST_F(AsAnotherUser, ShorterTextInPlaceLeavesNoTailOfTheOld) {
  // The old text is 44 + 200 = 244 bytes and the new one 44. Without truncation, 200 spaces would
  // remain behind it.
  ASSERT_TRUE(write_file(store, std::string(kOld) + std::string(200, ' ')));
  ASSERT_EQ(chmod(store.c_str(), 0666), 0);
  std::string errors;
  ASSERT_TRUE(save_as_nobody(&errors)) << errors;
  EXPECT_EQ(read_file(store), kNew);
}

TEST_F(AsAnotherUser, UnwritableDirectoryAndFileFailAndKeepTheFile) {
  // Others may read the file but not write it, and the directory still belongs to root, so neither
  // replacing nor rewriting is possible. The message must name the store's path.
  ASSERT_EQ(chmod(store.c_str(), 0644), 0);
  std::string errors;
  EXPECT_FALSE(save_as_nobody(&errors));
  EXPECT_NE(errors.find(store), std::string::npos) << errors;
  EXPECT_EQ(read_file(store), kOld);
}

TEST_F(AsAnotherUser, WritableDirectoryStillReplacesTheFile) {
  ASSERT_EQ(chown(config.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(store.c_str(), kNobody, kNobody), 0);
  const ino_t inode = stat_of(store).st_ino;
  std::string errors;
  ASSERT_TRUE(save_as_nobody(&errors)) << errors;
  EXPECT_EQ(read_file(store), kNew);
  EXPECT_NE(stat_of(store).st_ino, inode) << "the crash-safe path was not taken";
}

// -- a full disk ------------------------------------------------------------

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    ASSERT_EQ(g_mkdir_with_parents(mount_point.c_str(), 0755), 0);
    if (!run({"mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", mount_point}))
      GTEST_SKIP() << "cannot mount a tmpfs here";
    // Set only after a successful mount. TearDown also runs after a skipped SetUp and must not
    // unmount then; when it does unmount, `dir` still exists.
    mounted = true;
  }
  void TearDown() override {
    if (mounted) run({"umount", mount_point});
  }

  // Fills what is left of the file system.
  void fill() {
    const std::string block(1024, 'x');
    FILE* filler = fopen((mount_point + "/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    // The flush after each block matters: fwrite alone may only reach the stdio buffer and report
    // success on a disk that is already full.
    while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
    }
    fclose(filler);
  }

  TempDir dir;
  std::string mount_point = dir.path() + "/disk";
  // Lies inside the mount, so the tests create it after SetUp; made earlier, it would be hidden by
  // the tmpfs.
  std::string config = mount_point + "/config";
  std::string store = config + "/.window-state.json";
  bool mounted = false;
};

TEST_F(FullDisk, SaveFailsAndKeepsThePreviousFileByteForByte) {
  ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0755), 0);
  ASSERT_TRUE(write_file(store, kOld));
  fill();
  // The new text comes to 6044 bytes, which needs two 4 KiB pages when the filler has left none.
  const std::string bigger(6000, ' ');
  auto saved = write_store_file(config, store, std::string(kNew) + bigger);
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(read_file(store), kOld);
  EXPECT_EQ(entries_of(config), std::vector<std::string>{".window-state.json"});
}

TEST_F(FullDisk, SavesAgainOnceThereIsRoom) {
  ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0755), 0);
  ASSERT_TRUE(write_file(store, kOld));
  fill();
  EXPECT_FALSE(write_store_file(config, store, std::string(kNew) + std::string(6000, ' ')).ok());
  // Frees the space again. The failed save must not have left anything behind that stops the next
  // one.
  ASSERT_EQ(g_unlink((mount_point + "/filler").c_str()), 0);
  ASSERT_TRUE(write_store_file(config, store, kNew).ok());
  EXPECT_EQ(read_file(store), kNew);
}

// -- killed while saving ------------------------------------------------------

TEST(StoreFile, KilledWhileSavingLeavesOneWholeVersion) {
  // A process saves two texts in turn as fast as it can and is killed at
  // growing delays; the store must always be one of them, never a mix.
  TempDir dir;
  const std::string store = dir.path() + "/.window-state.json";
  // Lengths of 3044 and 44 bytes make a cut-off or overlaid text differ from both versions.
  const std::string a = std::string(kOld) + std::string(3000, ' ');
  const std::string b = kNew;
  ASSERT_TRUE(write_file(store, a));
  for (int round = 0; round < 20; ++round) {
    const char* argv[] = {STORE_FILE_WRITER, "--loop", dir.path().c_str(), store.c_str(), a.c_str(), b.c_str(),
                          nullptr};
    GPid pid = 0;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself, and waitpid below could
    // not collect its status.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                              nullptr, &pid, nullptr));
    // The delays grow from 500 to 500 + 997 * 19 = 19443 microseconds, so the kills land at
    // different points of the loop. The store is not reset between rounds; each starts from
    // whichever version the last one left.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 997 * round));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A writer that had ended with an error would make the round prove nothing, so death by signal
    // is required.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
    const auto text = read_file(store);
    ASSERT_TRUE(text == a || text == b) << "round " << round << ": a mixed or partial file";
  }
}

}  // namespace
}  // namespace zm
