/*
 * Checks how base directories, the user-dirs file, the bundle type and the path commands get their
 * answers from the environment. FakeEnv replaces variables, the passwd entry, files and the
 * executable path, so the results do not depend on the machine running the tests. A test usually
 * starts from plain_home(), alters the fields it cares about and hands the fake to check(), which
 * resolves each row. Alterations must come before env() is called, because that call copies the
 * fields.
 */
#include "shell/commands/base_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "shell/commands/bundle_type.h"
#include "shell/commands/path_commands.h"
#include "shell/app/extension.h"
#include "tests/support/no_app.h"

namespace zm {
namespace {

constexpr const char* kId = "com.ambrelquorin.zelvomeridan";

// An environment made of plain maps.
struct FakeEnv {
  std::map<std::string, std::string> vars;
  std::optional<std::string> passwd_home;
  std::map<std::string, std::string> files;
  std::optional<std::string> exe;

  // Packs the maps into the lookup functions the resolver expects. Each lambda captures its own
  // copy, so the result stays valid after the fake is gone; the path command test relies on this
  // by calling env() on a temporary.
  DirectoryEnv env() const {
    return {
        UserDirsEnv{[vars = vars](const char* name) -> std::optional<std::string> {
                      // Looking up with find keeps an unset variable apart from one set to the
                      // empty string. The test with XDG_DATA_HOME set to "" needs that difference.
                      auto it = vars.find(name);
                      if (it == vars.end()) return std::nullopt;
                      return it->second;
                    },
                    [home = passwd_home] { return home; }},
        [files = files](const std::string& path) -> std::optional<std::string> {
          // A path that is not in the map reads as a missing file, which is how a home without
          // user-dirs.dirs is imitated.
          auto it = files.find(path);
          if (it == files.end()) return std::nullopt;
          return it->second;
        },
        [exe = exe] { return exe; },
    };
  }
};

// The entries cover the forms the file may take: a translated folder name, an absolute path,
// escaped quotes inside a value, and the home directory itself with a trailing slash, which is how
// a folder is switched off.
constexpr const char* kUserDirs =
    "# written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
    "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
    "XDG_PUBLICSHARE_DIR=\"/srv/public\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
    "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
    "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

// The usual starting point: HOME is set, no XDG variable is, and the user-dirs file lies in the
// default config directory. Without an XDG variable the resolver has to fall back on paths below
// HOME.
FakeEnv plain_home() {
  FakeEnv fake;
  fake.vars["HOME"] = "/home/ada";
  fake.files["/home/ada/.config/user-dirs.dirs"] = kUserDirs;
  fake.exe = "/opt/zelvo/bin/zelvo-meridan";
  return fake;
}

struct Case {
  const char* name;
  BaseDirectory directory;
  std::optional<std::string> path;  // nothing: unavailable
};

// Resolves the rows against one snapshot of the environment. For a row without a path the exact
// message is compared too, built from the directory's own name, so an error about the wrong
// directory fails the test.
void check(const FakeEnv& fake, const std::vector<Case>& cases) {
  const DirectoryEnv env = fake.env();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = resolve_base_directory(c.directory, env, kId);
    if (c.path) {
      // Ends the check before a failed result is read; the rows after it are then not run.
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got.value(), *c.path);
    } else {
      ASSERT_FALSE(got) << "gave " << got.value();
      EXPECT_EQ(got.error().message,
                "the " + std::string(base_directory_name(c.directory)) + " directory is not available");
    }
  }
}

TEST(BaseDirectory, HomeDefaults) {
  using D = BaseDirectory;
  // The app directories are the matching base directory plus the identifier, and the log directory
  // adds "/logs" to the local data one. The runtime directory has no default, so it is unavailable
  // rather than guessed.
  check(plain_home(), {
                          {"audio", D::Audio, "/home/ada/Music"},
                          {"cache", D::Cache, "/home/ada/.cache"},
                          {"config", D::Config, "/home/ada/.config"},
                          {"data", D::Data, "/home/ada/.local/share"},
                          {"localData", D::LocalData, "/home/ada/.local/share"},
                          {"document keeps escaped quotes", D::Document, "/home/ada/My \"Docs\""},
                          {"download", D::Download, "/home/ada/Downloads"},
                          {"picture", D::Picture, "/home/ada/Pictures"},
                          {"public absolute", D::Public, "/srv/public"},
                          {"video", D::Video, "/home/ada/Videos"},
                          {"resource beside the executable", D::Resource, "/opt/zelvo/bin"},
                          {"temp", D::Temp, "/tmp"},
                          {"appConfig", D::AppConfig, std::string("/home/ada/.config/") + kId},
                          {"appData", D::AppData, std::string("/home/ada/.local/share/") + kId},
                          {"appLocalData", D::AppLocalData, std::string("/home/ada/.local/share/") + kId},
                          {"appCache", D::AppCache, std::string("/home/ada/.cache/") + kId},
                          {"appLog", D::AppLog, std::string("/home/ada/.local/share/") + kId + "/logs"},
                          {"desktop from user-dirs", D::Desktop, "/home/ada/Schreibtisch"},
                          {"executable", D::Executable, "/home/ada/.local/bin"},
                          {"font", D::Font, "/home/ada/.local/share/fonts"},
                          {"home", D::Home, "/home/ada"},
                          {"template disabled by pointing at home", D::Template, "/home/ada"},
                          {"runtime has no fallback", D::Runtime, std::nullopt},
                      });
}

// Setting XDG_CONFIG_HOME has two effects: it moves the config directory and also the place where
// user-dirs.dirs is looked for.
TEST(BaseDirectory, XdgVariablesWin) {
  FakeEnv fake = plain_home();
  fake.vars["XDG_CONFIG_HOME"] = "/cfg";
  fake.vars["XDG_DATA_HOME"] = "/data/";
  fake.vars["XDG_CACHE_HOME"] = "/var/cache/ada";
  fake.vars["XDG_BIN_HOME"] = "/home/ada/bin";
  fake.vars["XDG_RUNTIME_DIR"] = "/run/user/1000";
  fake.vars["TMPDIR"] = "/scratch";
  // user-dirs.dirs now lives in the new config base.
  fake.files["/cfg/user-dirs.dirs"] = "XDG_MUSIC_DIR=\"$HOME/Klang\"\n";
  using D = BaseDirectory;
  // The old file below /home/ada/.config is still in the fake but must not be read. Since the new
  // one names just the music folder, the desktop falls back to Desktop in the home directory,
  // while the download folder has no fallback and is unavailable.
  check(fake, {
                  {"config", D::Config, "/cfg"},
                  {"appConfig", D::AppConfig, std::string("/cfg/") + kId},
                  {"trailing slash dropped", D::AppData, std::string("/data/") + kId},
                  {"font", D::Font, "/data/fonts"},
                  {"cache", D::AppCache, std::string("/var/cache/ada/") + kId},
                  {"executable", D::Executable, "/home/ada/bin"},
                  {"runtime", D::Runtime, "/run/user/1000"},
                  {"temp", D::Temp, "/scratch"},
                  {"audio from the moved file", D::Audio, "/home/ada/Klang"},
                  {"desktop falls back", D::Desktop, "/home/ada/Desktop"},
                  {"download missing from the file", D::Download, std::nullopt},
              });
}

// A relative or empty value counts as unset. Config, data and temp then take their defaults, and
// the runtime directory, having none, is unavailable.
TEST(BaseDirectory, VariablesThatDoNotCount) {
  FakeEnv fake = plain_home();
  fake.vars["XDG_CONFIG_HOME"] = "relative/cfg";
  fake.vars["XDG_DATA_HOME"] = "";
  fake.vars["XDG_RUNTIME_DIR"] = "run";
  fake.vars["TMPDIR"] = "tmp";
  using D = BaseDirectory;
  check(fake, {
                  {"relative config", D::Config, "/home/ada/.config"},
                  {"empty data", D::Data, "/home/ada/.local/share"},
                  {"relative runtime", D::Runtime, std::nullopt},
                  {"relative tmp", D::Temp, "/tmp"},
              });
}

// With neither HOME nor a passwd entry, whatever is built on the home directory is unavailable. An
// absolute XDG_CONFIG_HOME is enough for the config directories, and temp falls back to /tmp.
TEST(BaseDirectory, NoHomeAnywhere) {
  FakeEnv fake;
  fake.vars["XDG_CONFIG_HOME"] = "/cfg";
  using D = BaseDirectory;
  check(fake, {
                  {"home", D::Home, std::nullopt},
                  {"cache", D::Cache, std::nullopt},
                  {"config still set", D::AppConfig, std::string("/cfg/") + kId},
                  {"user dirs need a home", D::Audio, std::nullopt},
                  {"desktop", D::Desktop, std::nullopt},
                  {"resource without executable", D::Resource, std::nullopt},
                  {"temp needs nothing", D::Temp, "/tmp"},
              });
}

// The passwd entry replaces HOME fully: the defaults are built on it as well, giving
// /var/lib/ada/.cache for the cache.
TEST(BaseDirectory, PasswdHomeWhenHomeUnset) {
  FakeEnv fake;
  fake.passwd_home = "/var/lib/ada";
  check(fake, {{"home", BaseDirectory::Home, "/var/lib/ada"},
               {"cache", BaseDirectory::Cache, "/var/lib/ada/.cache"}});
}

// Callers of resolve_directory pass these numbers, so reordering the enum would make an existing
// number name another directory. Valid numbers run from 1 to 23; the rows on both sides of that
// range must give nothing.
TEST(BaseDirectory, NumbersAreFixed) {
  struct Case {
    uint32_t number;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {{0, std::nullopt},  {1, "audio"},    {4, "data"},      {11, "resource"},
                        {12, "temp"},       {13, "appConfig"}, {17, "appLog"}, {21, "home"},
                        {23, "template"},   {24, std::nullopt}, {UINT32_MAX, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto directory = base_directory_from_number(c.number);
    // Both sides must agree on presence first, since the next line dereferences both.
    ASSERT_EQ(directory.has_value(), c.name.has_value());
    if (directory) EXPECT_EQ(base_directory_name(*directory), *c.name);
  }
}

TEST(UserDirsFile, LinesOfOtherFormsAreSkipped) {
  // One malformed line must not spoil the rest of the file: the last entry is still read although
  // five bad forms, a comment and a foreign key stand before it or between.
  const char* content =
      "  XDG_MUSIC_DIR=\"$HOME/Music\"\n"     // leading blanks are fine
      "XDG_VIDEOS_DIR=$HOME/Videos\n"        // unquoted
      "XDG_PICTURES_DIR=\"Pictures\"\n"      // neither $HOME nor absolute
      "XDG_DOWNLOAD_DIR=\"$HOMEx/dl\"\n"     // not $HOME
      "XDG_DESKTOP_DIR=\"$HOME/Desk\n"       // unterminated
      "# XDG_PUBLICSHARE_DIR=\"/pub\"\n"     // comment
      "OTHER_DIR=\"/x\"\n"                   // not an XDG key
      "XDG_TEMPLATES_DIR=\"/t//u/\"";       // no final newline; normalized
  auto dirs = parse_user_dirs(content, "/home/ada");
  const std::map<std::string, std::string> expected = {
      {"XDG_MUSIC_DIR", "/home/ada/Music"},
      {"XDG_TEMPLATES_DIR", "/t/u"},
  };
  // The whole map is compared, so a line that should have been skipped fails the test just as a
  // missing one does. The path "/t//u/" comes out as "/t/u".
  EXPECT_EQ(dirs, expected);
}

TEST(BundleType, FromTheBuildUnlessAnAppImageRuntimeStartedIt) {
  struct Case {
    const char* name;
    FakeEnv fake;
    const char* built_as;
    std::optional<std::string> type;
  };
  // What dpkg recorded must not matter: a build tree's program that happens
  // to sit where the package put its own is still no package's program.
  FakeEnv listed_by_dpkg;
  // The path and the dpkg list agree here on purpose, so a detector that consulted the list would
  // answer "deb" and fail the row that expects nothing.
  listed_by_dpkg.exe = "/usr/bin/zelvo-meridan";
  listed_by_dpkg.files["/var/lib/dpkg/info/zelvo-meridan.list"] = "/.\n/usr\n/usr/bin\n/usr/bin/zelvo-meridan\n";
  FakeEnv copied;
  copied.exe = "/home/ada/zelvo-meridan";
  // The two AppImage fakes start from the same copied program and differ in APPIMAGE alone, so
  // that variable must account for the different answers: an absolute path gives "appimage", a
  // relative one is ignored.
  FakeEnv appimage = copied;
  appimage.vars["APPIMAGE"] = "/home/ada/Apps/Zelvo.AppImage";
  FakeEnv relative_appimage = copied;
  relative_appimage.vars["APPIMAGE"] = "Zelvo.AppImage";

  const Case cases[] = {
      {"built for the Debian package", FakeEnv{}, "deb", "deb"},
      {"the package's program copied elsewhere", copied, "deb", "deb"},
      {"built for no package, where dpkg lists the path", listed_by_dpkg, "", std::nullopt},
      {"built for no package", copied, "", std::nullopt},
      {"AppImage runtime", appimage, "", "appimage"},
      {"APPIMAGE not absolute", relative_appimage, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_bundle_type(c.fake.env(), c.built_as), c.type);
  }
}

// The group as the bridge gets it, run with a made-up environment.
using testing::NoApp;

// Finds the command by name and runs it for a caller in the main web view. An unknown name gives
// an error instead of a crash, so a misspelled row shows up as a failed comparison.
Result<Json> call(const CommandGroup& group, const std::string& command, Json args) {
  for (const CommandSpec& spec : group.commands) {
    if (spec.name != command) continue;
    NoApp app;
    CommandCall call{app, Caller{"main", "main", "app://localhost/"}, std::move(args)};
    return spec.run(call);
  }
  return Error{"no command " + command};
}

TEST(PathCommands, ResolveDirectoryAndResolve) {
  // The working directory comes from a function as well, so "resolve" does not depend on where the
  // test is started.
  CommandGroup group = make_path_commands(kId, plain_home().env(),
                                          [] { return std::optional<std::string>("/srv/app"); });
  struct Case {
    const char* name;
    const char* command;
    Json args;
    Json result;          // when null, `error` is expected
    std::string error;
  };
  // Results are normalized: "a/../b.json" becomes "b.json" below the app config directory, and
  // resolving "x" and "../y" from /srv/app gives /srv/app/y. An absolute path is refused, as it
  // would leave the chosen directory. The extension for basename is given without its dot.
  const Case cases[] = {
      {"appData", "resolve_directory", {{"directory", 14}}, std::string("/home/ada/.local/share/") + kId, ""},
      {"with a relative path", "resolve_directory", {{"directory", 13}, {"path", "a/../b.json"}},
       std::string("/home/ada/.config/") + kId + "/b.json", ""},
      {"null path", "resolve_directory", {{"directory", 21}, {"path", nullptr}}, "/home/ada", ""},
      {"absolute path refused", "resolve_directory", {{"directory", 21}, {"path", "/etc"}}, nullptr,
       "path must be relative to the directory"},
      {"unknown number", "resolve_directory", {{"directory", 99}}, nullptr, "unknown directory: 99"},
      {"unavailable", "resolve_directory", {{"directory", 22}}, nullptr,
       "the runtime directory is not available"},
      {"resolve against the cwd", "resolve", {{"paths", {"x", "../y"}}}, "/srv/app/y", ""},
      {"basename with ext", "basename", {{"path", "/a/b.md"}, {"ext", "md"}}, "b", ""},
      {"is_absolute", "is_absolute", {{"path", "rel"}}, false, ""},
      {"dirname of root", "dirname", {{"path", "/"}}, nullptr, "path does not have a parent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = call(group, c.command, c.args);
    // Null marks an expected error, so a command that succeeds with null cannot be listed in this
    // table. The value false is not null and is compared as a result.
    if (!c.result.is_null()) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got.value(), c.result);
    } else {
      ASSERT_FALSE(got) << got.value().dump();
      EXPECT_EQ(got.error().message, c.error);
    }
  }
}

}  // namespace
}  // namespace zm
