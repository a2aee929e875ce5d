/*
 * Checks the path that window records take between memory and disk: a StoreLocation is resolved
 * from injected environment lookups, load_store reads the file it names, and save_store captures
 * live windows into the context's store and then writes the whole store out. The file tests run
 * against real files in a temporary directory that StoreFiles owns and SaveStore shares. Many of
 * them compare the file before and after a failure, since a failed save has to leave the earlier
 * content and no extra files.
 */
#include "integration/window_state/store_persistence.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_window.h"
#include "tests/support/file_modes.h"
#include "integration/window_state/store_file.h"
#include "integration/window_state/store_format.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::PrintTo;

using testing::FakeWindow;
using testing::entries_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::mode_of;
using testing::ScopedUmask;

// Used as the directory name between the config directory and .window-state.json in the paths
// below.
constexpr const char* kIdentifier = "com.ambrelquorin.zelvomeridan";

// Location resolution.

struct LocationCase {
  // Becomes the suffix of the test name, so it has to be unique in the table and hold only
  // characters that googletest accepts in names.
  const char* name;
  // A variable missing from the map is unset, while one mapped to "" is set but empty; the table
  // uses both.
  std::map<std::string, std::string> env;
  // Answer of the user database lookup; nullopt stands for no entry.
  std::optional<std::string> passwd_home;
  // nullopt means that resolving has to fail.
  std::optional<std::string> expected;
};

class StoreLocationResolves : public ::testing::TestWithParam<LocationCase> {};

TEST_P(StoreLocationResolves, FilePath) {
  const LocationCase& c = GetParam();
  // Both lookups are lambdas, so no case touches the real environment or user database of the
  // machine running the test.
  UserDirsEnv env{[&c](const char* name) -> std::optional<std::string> {
                    auto found = c.env.find(name);
                    if (found == c.env.end()) return std::nullopt;
                    return found->second;
                  },
                  [&c] { return c.passwd_home; }};
  StoreLocation location{env, kIdentifier};
  auto path = location.file_path();
  if (c.expected) {
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(path.value(), *c.expected);
  } else {
    EXPECT_FALSE(path.ok());
  }
}

// The rows follow the order of preference: XDG_CONFIG_HOME, then HOME with .config, then the user
// database's home with .config. A relative "cfg" or an empty XDG_CONFIG_HOME is passed over in
// favour of HOME, and empty strings for both HOME and the user database leave no location at all.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreLocationResolves,
    ::testing::Values(
        LocationCase{"XdgConfigHome", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, std::nullopt,
                     "/cfg/com.ambrelquorin.zelvomeridan/.window-state.json"},
        LocationCase{"RelativeXdgFallsBackToHome", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
                     std::nullopt, "/home/u/.config/com.ambrelquorin.zelvomeridan/.window-state.json"},
        LocationCase{"EmptyXdgFallsBackToHome", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
                     std::nullopt, "/home/u/.config/com.ambrelquorin.zelvomeridan/.window-state.json"},
        LocationCase{"UserDatabaseWhenNoHome", {}, "/var/lib/u",
                     "/var/lib/u/.config/com.ambrelquorin.zelvomeridan/.window-state.json"},
        LocationCase{"NothingKnown", {{"HOME", ""}}, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading.

class StoreFiles : public ::testing::Test {
 protected:
  StoreLocation location() const { return {dir.config_env(), kIdentifier}; }
  std::string identifier_dir() const { return dir.path() + "/" + kIdentifier; }
  std::string file() const { return identifier_dir() + "/.window-state.json"; }
  // The ASSERT macros return only from this helper, so after a failure here the calling test still
  // runs on.
  void put(const std::string& text) {
    ASSERT_EQ(g_mkdir_with_parents(identifier_dir().c_str(), 0755), 0);
    ASSERT_TRUE(write_file(file(), text));
  }

  // As a base class member it exists before SaveStore initialises its context, which calls
  // location().
  TempDir dir;
};

TEST_F(StoreFiles, LoadReadsValidFile) {
  // The array form is positional: width, height, x, y, prev_x, prev_y, then maximized, visible,
  // decorated, fullscreen.
  put(R"({"main": [1,2,3,4,5,6,true,false,false,true]})");
  EXPECT_EQ(load_store(location()),
            (GeometryRecords{{"main", {1, 2, 3, 4, 5, 6, true, false, false, true}}}));
}

TEST_F(StoreFiles, LoadOfMissingFileIsEmptyAndCreatesNothing) {
  EXPECT_TRUE(load_store(location()).empty());
  // Loading must not create even the identifier directory.
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

TEST_F(StoreFiles, LoadOfInvalidFileIsEmptyAndLeavesFile) {
  // The object itself would load; the text after it makes the whole file count as invalid.
  const std::string bad = R"({"main": [1,2,3,4,5,6,true,false,false,true]} trailing)";
  put(bad);
  EXPECT_TRUE(load_store(location()).empty());
  EXPECT_EQ(read_file(file()), bad);
}

TEST_F(StoreFiles, LoadOfDirectoryInPlaceOfFileIsEmpty) {
  // Creates a directory at the very path where the file is expected, so the path exists but cannot
  // be read as a file.
  ASSERT_EQ(g_mkdir_with_parents(file().c_str(), 0755), 0);
  EXPECT_TRUE(load_store(location()).empty());
}

TEST_F(StoreFiles, LoadWithoutResolvableLocationIsEmpty) {
  StoreLocation nowhere{{[](const char*) { return std::optional<std::string>(); },
                         [] { return std::optional<std::string>(); }},
                        kIdentifier};
  EXPECT_TRUE(load_store(nowhere).empty());
}

// Saving.

class SaveStore : public StoreFiles {
 protected:
  WindowStateContext context{location()};
};

TEST_F(SaveStore, CreatesParentsWithUmaskedModesAndItsOwnDirectoryAndFilePrivate) {
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    // A new directory for each mask, because a directory left from the previous round would keep
    // its old mode.
    TempDir fresh;
    WindowStateContext here(StoreLocation{fresh.config_env(), std::string("nested/") + kIdentifier});
    // The handle returned by lock() lives only to the end of this statement, so it is gone before
    // save_store runs.
    here.store.lock()->emplace("main", GeometryRecord{.width = 5});
    {
      ScopedUmask scoped(mask);
      ASSERT_TRUE(save_store(here, {}, GeometryAspects::all()).ok());
    }
    // The shared parent follows the umask: 0777 with mask 027 gives 0750, and with mask 0 it stays
    // 0777. The identifier directory and the file are 0700 and 0600 under all four masks.
    EXPECT_EQ(mode_of(fresh.path() + "/nested"), 0777 & ~mask);
    EXPECT_EQ(mode_of(fresh.path() + "/nested/" + kIdentifier), 0700);
    const std::string path = fresh.path() + "/nested/" + kIdentifier + "/.window-state.json";
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(read_file(path), format_store_text({{"main", GeometryRecord{.width = 5}}}));
  }
}

TEST_F(SaveStore, EmptyStoreWritesBraces) {
  ASSERT_TRUE(save_store(context, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(read_file(file()), "{}");
}

TEST_F(SaveStore, ReplacesOldFileAndLeavesNoTemporaryFile) {
  // The "stale" entry is not in the context's store, so it has to vanish: saving replaces the file
  // and does not merge with it.
  put("{\"stale\": [9,9,9,9,9,9,false,true,true,false]}");
  context.store.lock()->emplace("main", GeometryRecord{.width = 7});
  ASSERT_TRUE(save_store(context, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(read_file(file()), format_store_text({{"main", GeometryRecord{.width = 7}}}));
  EXPECT_EQ(entries_of(identifier_dir()), std::vector<std::string>{".window-state.json"});
}

TEST_F(SaveStore, CapturesLiveWindowsAndKeepsOthersUnchanged) {
  const GeometryRecord absent{1, 2, 3, 4, 5, 6, true, false, false, true};
  {
    // The block ends the handle's life before save_store works on the same store.
    auto store = context.store.lock();
    store->emplace("main", GeometryRecord{});
    store->emplace("closed-earlier", absent);
  }
  auto main = std::make_shared<FakeWindow>("main");
  auto untracked = std::make_shared<FakeWindow>("untracked");
  main->size = {800, 500};
  main->position = {12, 34};
  ASSERT_TRUE(save_store(context, {main, untracked}, GeometryAspects::all()).ok());

  // prev_x and prev_y stay 0 because a capture does not fill them. The record without a live
  // window goes through unchanged, and the window without a record gains none.
  const GeometryRecords expected{{"main", {800, 500, 12, 34, 0, 0, false, true, true, false}},
                                 {"closed-earlier", absent}};
  EXPECT_EQ(context.store.snapshot(), expected);
  EXPECT_EQ(read_file(file()), format_store_text(expected));
  EXPECT_TRUE(untracked->calls().empty()) << "a window without a record is not captured";
}

TEST_F(SaveStore, AspectsZeroWritesWithoutQueryingWindows) {
  context.store.lock()->emplace("main", GeometryRecord{.width = 3});
  auto main = std::make_shared<FakeWindow>("main");
  // With no aspect bits there is nothing to capture, yet the store is still written.
  ASSERT_TRUE(save_store(context, {main}, {0}).ok());
  EXPECT_TRUE(main->calls().empty());
  EXPECT_EQ(read_file(file()), format_store_text({{"main", GeometryRecord{.width = 3}}}));
}

TEST_F(SaveStore, CaptureFailureWritesNothingButKeepsEarlierCaptures) {
  const std::string old = "{\"old\": [1,1,1,1,1,1,false,true,true,false]}";
  put(old);
  {
    auto store = context.store.lock();
    store->emplace("a", GeometryRecord{});
    store->emplace("b", GeometryRecord{});
  }
  auto a = std::make_shared<FakeWindow>("a");
  auto b = std::make_shared<FakeWindow>("b");
  a->size = {640, 480};
  // Windows are captured in list order, so "a" is already in the store when "b" fails.
  b->failing.insert("inner_size");
  auto saved = save_store(context, {a, b}, GeometryAspects::all());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "inner_size failed");
  EXPECT_EQ(read_file(file()), old);
  // The capture of "a" stays in memory although the file was not touched.
  EXPECT_EQ(context.store.snapshot().at("a").width, 640u);
}

TEST_F(SaveStore, UnresolvableLocationFailsBeforeCapturing) {
  // The context holds a record for "main", so a capture would query the window; the empty call log
  // shows that the location is checked first.
  WindowStateContext nowhere(StoreLocation{{[](const char*) { return std::optional<std::string>(); },
                                            [] { return std::optional<std::string>(); }},
                                           kIdentifier},
                             {{"main", GeometryRecord{}}});
  auto main = std::make_shared<FakeWindow>("main");
  EXPECT_FALSE(save_store(nowhere, {main}, GeometryAspects::all()).ok());
  EXPECT_TRUE(main->calls().empty());
}

TEST_F(SaveStore, OverwritesAFileThatFailedToLoad) {
  // The fractional width 1.5 makes the whole file load as empty.
  put("{\"main\": [1.5,2,3,4,5,6,true,false,false,true]}");
  WindowStateContext run(location(), load_store(location()));
  EXPECT_TRUE(run.store.snapshot().empty());
  run.store.lock()->emplace("main", GeometryRecord{.width = 99});
  ASSERT_TRUE(save_store(run, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(load_store(location()), (GeometryRecords{{"main", GeometryRecord{.width = 99}}}));
}

TEST_F(SaveStore, UnknownKeysAreNotWrittenBack) {
  // This is the object form with named fields. The unknown "zoom" does not stop the load, but it
  // has no place in a record and so is lost on saving.
  put(R"({"main": {"width": 1, "height": 2, "x": 3, "y": 4, "prev_x": 5, "prev_y": 6, "zoom": 2,
           "maximized": false, "visible": true, "decorated": true, "fullscreen": false}})");
  WindowStateContext run(location(), load_store(location()));
  ASSERT_TRUE(save_store(run, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(read_file(file()), format_store_text({{"main", {1, 2, 3, 4, 5, 6, false, true, true, false}}}));
}

// A failed write must leave the previous file as it was: the point of writing
// to a temporary file and renaming it.

TEST_F(SaveStore, WriteCutShortLeavesOldFileIntact) {
  // A file size limit makes write() fail part-way even for root, like a full
  // disk would.
  const std::string old = "{\"old\": [1,1,1,1,1,1,false,true,true,false]}";
  put(old);
  // Enough text to pass the 512 byte limit below: ten values in each of fifty records are at least
  // 500 characters before labels and separators.
  for (int i = 0; i < 50; ++i) context.store.lock()->emplace("w" + std::to_string(i), GeometryRecord{});

  struct rlimit saved_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // The default action of SIGXFSZ ends the process; when it is ignored, write() reports an error
  // instead.
  auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved_limit;
  // Only the soft limit is lowered, so an unprivileged process can raise it again.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = save_store(context, {}, GeometryAspects::all());
  // The limit covers the whole process, so it is lifted before the checks and later tests run.
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(result.ok());
  EXPECT_EQ(read_file(file()), old);
  EXPECT_EQ(entries_of(identifier_dir()), std::vector<std::string>{".window-state.json"});
}

TEST_F(SaveStore, DirectoryInPlaceOfFileFailsAndStaysIntact) {
  // The child "keep" makes the directory non-empty and shows afterwards that its content survived.
  ASSERT_EQ(g_mkdir_with_parents((file() + "/keep").c_str(), 0755), 0);
  context.store.lock()->emplace("main", GeometryRecord{});
  EXPECT_FALSE(save_store(context, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(entries_of(file()), std::vector<std::string>{"keep"});
  EXPECT_EQ(entries_of(identifier_dir()), std::vector<std::string>{".window-state.json"});
}

TEST_F(SaveStore, FileInPlaceOfDirectoryFails) {
  // A plain file takes the path where the identifier directory would have to be created.
  ASSERT_TRUE(write_file(identifier_dir(), "not a directory"));
  auto saved = save_store(context, {}, GeometryAspects::all());
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(read_file(identifier_dir()), "not a directory");
}

TEST_F(SaveStore, ReadOnlyDirectoryAndFileLeaveOldFileIntact) {
  // With a writable file the save would rewrite it in place (see
  // store_file_test.cpp, which runs that case as another user).
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const std::string old = "{}";
  put(old);
  // 0444 rules out rewriting the file in place, and 0555 on the directory rules out creating a
  // temporary file beside it.
  ASSERT_EQ(chmod(file().c_str(), 0444), 0);
  ASSERT_EQ(chmod(identifier_dir().c_str(), 0555), 0);
  context.store.lock()->emplace("main", GeometryRecord{});
  EXPECT_FALSE(save_store(context, {}, GeometryAspects::all()).ok());
  EXPECT_EQ(read_file(file()), old);
}

TEST(WriteStoreFile, WritesExactBytes) {
  TempDir dir;
  const std::string text = "{\n  \"x\": 1\n}";
  // The directory /d does not exist yet, so the call has to create it; the text is written without
  // an added final newline.
  ASSERT_TRUE(write_store_file(dir.path() + "/d", dir.path() + "/d/f.json", text).ok());
  EXPECT_EQ(read_file(dir.path() + "/d/f.json"), text);
}

}  // namespace
}  // namespace zm
