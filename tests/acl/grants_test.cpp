/*
 * Pins the command grant tables in two ways. The program's own tables, read through
 * program_tables(), are compared with a hand-written command list, while other capabilities are
 * resolved afresh through resolve_one against the real catalog or the tiny one from
 * small_catalog(). Table keys have the form plugin:group|command, and keys_of turns a table into a
 * key list that can be compared as a whole. Resolution returns a Result, so the tests assert
 * success before they read value().
 */
#include "config/grants.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/acl/program_tables.h"

namespace zm {
namespace {

using Strings = std::vector<std::string>;

using testing::program_tables;

// std::map iterates in ascending key order, so the result is sorted and free of duplicates.
// Expected lists compared with it must be sorted the same way.
Strings keys_of(const std::map<std::string, std::vector<GrantEntry>, std::less<>>& table) {
  Strings keys;
  for (const auto& [key, unused] : table) keys.push_back(key);
  return keys;
}

// The commands the program's capability reaches, written out group by group
// as the grant is described, independently of the catalog's tables.
struct GrantedGroup {
  // Written without the core: prefix, as it stands in a full command name: "app" and "version"
  // give "plugin:app|version".
  const char* name;
  Strings commands;
};

// The order of groups and commands is free here, because the test below sorts them through a
// std::set. The groups hold 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 = 92 commands.
const GrantedGroup kGrantedGroups[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

TEST(GrantTables, GrantExactlyTheNinetyTwoDefaultCommands) {
  std::set<std::string> expected;
  size_t per_group_total = 0;
  for (const GrantedGroup& group : kGrantedGroups) {
    per_group_total += group.commands.size();
    for (const std::string& command : group.commands)
      expected.insert("plugin:" + std::string(group.name) + "|" + command);
  }
  // The two counts guard the hand-written list itself. A lost entry lowers the total, while an
  // entry repeated in place of another keeps the total at 92 but shrinks the set to 91.
  ASSERT_EQ(per_group_total, 92u);
  ASSERT_EQ(expected.size(), 92u);

  // The set and the table both order their strings with operator<, so the two lists can be
  // compared element by element. A missing command and an extra one both fail.
  Strings actual = keys_of(program_tables().grants);
  EXPECT_EQ(actual, Strings(expected.begin(), expected.end()));
}

TEST(GrantTables, EveryGrantIsOneLocalEntryForWindowMain) {
  for (const auto& [name, entries] : program_tables().grants) {
    SCOPED_TRACE(name);
    // Checked with ASSERT because the next line indexes the list. A failure ends the test at that
    // command, which SCOPED_TRACE names.
    ASSERT_EQ(entries.size(), 1u);
    const GrantEntry& entry = entries[0];
    EXPECT_FALSE(entry.scope_id.has_value());
    ASSERT_EQ(entry.window_patterns.size(), 1u);
    EXPECT_EQ(entry.window_patterns[0].text(), "main");
    EXPECT_TRUE(entry.webview_patterns.empty());
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(entry.origin));
  }
}

// The absent names cover different mistakes: plugin:window|set_title has an allow permission in
// the catalog but lies outside the default set, plugin:core:window|title would mean the core:
// prefix was kept, and the opener and window-state groups are not reached from core:default.
TEST(GrantTables, SpotChecksAndAbsences) {
  const auto& grants = program_tables().grants;
  for (const char* present : {"plugin:window|title", "plugin:app|shell_version",
                              "plugin:path|resolve_directory", "plugin:tray|get_by_id",
                              "plugin:menu|set_as_windows_menu_for_nsapp",
                              "plugin:window|internal_toggle_maximize"})
    EXPECT_TRUE(grants.contains(present)) << present;
  for (const char* absent :
       {"plugin:window|start_dragging", "plugin:window|set_title", "plugin:window|close",
        "plugin:webview|print", "plugin:app|app_hide", "plugin:core:window|title",
        "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
        "plugin:window-state|save_window_state", "plugin:window-state|filename"})
    EXPECT_FALSE(grants.contains(absent)) << absent;
  for (const auto& [name, unused] : grants) {
    EXPECT_FALSE(name.starts_with("plugin:opener|")) << name;
    EXPECT_FALSE(name.starts_with("plugin:window-state|")) << name;
  }
}

TEST(GrantTables, OtherTablesAreEmptyAndTheCatalogComesAlong) {
  const GrantTables& tables = program_tables();
  EXPECT_TRUE(tables.denials.empty());
  EXPECT_TRUE(tables.command_scopes.empty());
  EXPECT_TRUE(tables.global_scopes.empty());
  // The tables carry the whole catalog, including opener and window-state, from which this
  // capability grants nothing.
  EXPECT_EQ(tables.manifests.size(), 12u);
}

TEST(GrantTables, ProgramCapabilityIsMainLocalCoreDefault) {
  Capability capability = app_capability();
  EXPECT_EQ(capability.windows, Strings{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_TRUE(capability.local);
  EXPECT_TRUE(capability.remote_urls.empty());
  EXPECT_EQ(capability.permissions, Strings{"core:default"});
}

struct FullNameCase {
  const char* group_key;
  const char* command;
  const char* expected;
};

// The prefix is the five characters "core:" at the very start. Plain "core" has no colon and
// stays, and in "my:core:x" the match is not at the start, so that key stays whole too.
TEST(FullCommandName, DropsOnlyALeadingCorePrefix) {
  const FullNameCase cases[] = {
      {"core:window", "title", "plugin:window|title"},
      {"core:app", "shell_version", "plugin:app|shell_version"},
      {"opener", "open_url", "plugin:opener|open_url"},
      {"window-state", "save_window_state", "plugin:window-state|save_window_state"},
      {"core", "x", "plugin:core|x"},
      {"my:core:x", "y", "plugin:my:core:x|y"},
  };
  for (const FullNameCase& c : cases) EXPECT_EQ(full_command_name(c.group_key, c.command), c.expected);
}

// A pattern must cover the whole label and is case-sensitive. A star also matches nothing, so
// "win-*" accepts "win-", but the hyphen is required and "window" fails. A question mark stands
// for exactly one character, so "tab-?" rejects "tab-10".
TEST(GlobPattern, MatchesWholeLabelsAndSurvivesCopies) {
  GlobPattern main("main");
  EXPECT_TRUE(main.matches("main"));
  EXPECT_FALSE(main.matches("main2"));
  EXPECT_FALSE(main.matches("Main"));
  EXPECT_FALSE(main.matches(""));

  GlobPattern any("win-*");
  GlobPattern copy = any;
  // Starts with a different pattern so that the assignment has to replace existing state, unlike
  // the copy construction above.
  GlobPattern assigned("x");
  assigned = any;
  for (const GlobPattern* pattern : {&any, &copy, &assigned}) {
    EXPECT_TRUE(pattern->matches("win-"));
    EXPECT_TRUE(pattern->matches("win-settings"));
    EXPECT_FALSE(pattern->matches("window"));
  }
  EXPECT_TRUE(GlobPattern("tab-?").matches("tab-1"));
  EXPECT_FALSE(GlobPattern("tab-?").matches("tab-10"));
}

// Resolution of capabilities other than the program's, so that a one-line
// change of the capability produces what it says.
Capability local_main(Strings permissions) {
  // The local flag keeps its default, which has to be true for the tests that expect grants from
  // this helper.
  return Capability{.windows = {"main"}, .permissions = std::move(permissions)};
}

// The span views the by-value parameter, which lives only until this function returns.
Result<GrantTables> resolve_one(const PermissionCatalog& catalog, Capability capability) {
  return resolve_grants(catalog, std::span(&capability, 1));
}

// The default set reaches two commands and allow-default-urls, which has a scope but no command.
// That scope is therefore stored for the whole group under the key "opener", and command_scopes
// stays empty.
TEST(ResolveGrants, OpenerDefaultGrantsItsCommandsAndScopesTheGroup) {
  Result<GrantTables> tables = resolve_one(make_permission_catalog(), local_main({"opener:default"}));
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_EQ(keys_of(tables.value().grants),
            (Strings{"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}));
  EXPECT_TRUE(tables.value().command_scopes.empty());
  ASSERT_TRUE(tables.value().global_scopes.contains("opener"));
  const ScopeLists& scope = tables.value().global_scopes.at("opener");
  // nlohmann::json reads each braced key and value as an object with one member, such as url set
  // to mailto:*. The order of the scopes is compared as well.
  EXPECT_EQ(scope.allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                      {{"url", "tel:*"}},
                                                      {{"url", "http://*"}},
                                                      {{"url", "https://*"}}}));
  EXPECT_TRUE(scope.deny.empty());
}

// A denial is recorded under the same full name a grant would have, and it needs no matching
// grant.
TEST(ResolveGrants, DenyPermissionsFillTheDenialTable) {
  Result<GrantTables> tables =
      resolve_one(make_permission_catalog(), local_main({"core:window:deny-title"}));
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_TRUE(tables.value().grants.empty());
  EXPECT_EQ(keys_of(tables.value().denials), Strings{"plugin:window|title"});
}

TEST(ResolveGrants, RemoteUrlsAndWebviewsBecomeEntryFields) {
  Capability capability{.windows = {"main", "aux-*"},
                        .webviews = {"panel"},
                        .local = true,
                        .remote_urls = {"https://a.example/*", "https://b.example/*"},
                        .permissions = {"core:window:allow-title"}};
  Result<GrantTables> tables = resolve_one(make_permission_catalog(), capability);
  ASSERT_TRUE(tables) << tables.error().message;
  const std::vector<GrantEntry>& entries = tables.value().grants.at("plugin:window|title");
  // One entry per origin: the local one first, then the two remote URLs in the order given, 1 + 2
  // = 3.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<LocalOrigin>(entries[0].origin));
  ASSERT_TRUE(std::holds_alternative<RemoteOrigin>(entries[1].origin));
  EXPECT_EQ(std::get<RemoteOrigin>(entries[1].origin).url.text(), "https://a.example/*");
  EXPECT_EQ(std::get<RemoteOrigin>(entries[2].origin).url.text(), "https://b.example/*");
  // Window and webview patterns do not multiply the entries. Each entry carries both complete
  // lists.
  for (const GrantEntry& entry : entries) {
    ASSERT_EQ(entry.window_patterns.size(), 2u);
    EXPECT_EQ(entry.window_patterns[1].text(), "aux-*");
    ASSERT_EQ(entry.webview_patterns.size(), 1u);
    EXPECT_EQ(entry.webview_patterns[0].text(), "panel");
  }
}

// The title command is reached through core:default and its nested window set, through
// core:window:default directly, and by its own permission. The last two references add nothing
// new, so the total stays at 92.
TEST(ResolveGrants, ACommandReachedTwiceKeepsOneEntry) {
  Result<GrantTables> tables =
      resolve_one(make_permission_catalog(),
                  local_main({"core:default", "core:window:default", "core:window:allow-title"}));
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_EQ(tables.value().grants.size(), 92u);
  EXPECT_EQ(tables.value().grants.at("plugin:window|title").size(), 1u);
}

// With local off and no remote URLs there is no origin to make an entry for. Resolution still
// succeeds, and the table holds no keys at all.
TEST(ResolveGrants, ACapabilityWithoutOriginsGrantsNothing) {
  Capability capability = local_main({"core:default"});
  capability.local = false;
  Result<GrantTables> tables = resolve_one(make_permission_catalog(), capability);
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_TRUE(tables.value().grants.empty());
}

// A tiny catalog for what the real one does not exercise: named sets, scoped
// commands and sets that reach themselves.
PermissionCatalog small_catalog() {
  PermissionCatalog catalog;
  PermissionManifest demo;
  demo.permissions["allow-ping"] = Permission{.identifier = "allow-ping", .allowed_commands = {"ping"}};
  // Has a command as well as scopes, so the scopes belong to that command rather than to the
  // group.
  demo.permissions["allow-fetch-scoped"] =
      Permission{.identifier = "allow-fetch-scoped",
                 .allowed_commands = {"fetch"},
                 .scope_allow = std::vector<nlohmann::json>{{{"path", "/tmp/*"}}},
                 .scope_deny = std::vector<nlohmann::json>{{{"path", "/tmp/secret"}}}};
  demo.other_sets["basic"] = PermissionSet{.identifier = "basic", .permissions = {"allow-ping"}};
  // The two sets form a cycle, loop-a to loop-b and back. One link is a bare name and the other
  // names its group, so both reference forms take part.
  demo.other_sets["loop-a"] = PermissionSet{.identifier = "loop-a", .permissions = {"loop-b"}};
  demo.other_sets["loop-b"] = PermissionSet{.identifier = "loop-b", .permissions = {"demo:loop-a"}};
  demo.default_set = PermissionSet{.identifier = "default", .permissions = {"basic"}};
  catalog.emplace("demo", std::move(demo));
  return catalog;
}

// demo:basic reaches allow-ping through one set, demo:default through two, since the default set
// names basic. Both must end at the same single command.
TEST(ResolveGrants, NamedSetsResolveInsideTheirGroup) {
  for (const char* reference : {"demo:basic", "demo:default"}) {
    SCOPED_TRACE(reference);
    Result<GrantTables> tables = resolve_one(small_catalog(), local_main({reference}));
    ASSERT_TRUE(tables) << tables.error().message;
    EXPECT_EQ(keys_of(tables.value().grants), Strings{"plugin:demo|ping"});
  }
}

// The entry holds an id under which command_scopes keeps the allow and deny lists. Global scopes
// stay empty because the permission names a command.
TEST(ResolveGrants, AScopedCommandGetsACommandScopeId) {
  Result<GrantTables> tables = resolve_one(small_catalog(), local_main({"demo:allow-fetch-scoped"}));
  ASSERT_TRUE(tables) << tables.error().message;
  const GrantEntry& entry = tables.value().grants.at("plugin:demo|fetch").at(0);
  ASSERT_TRUE(entry.scope_id.has_value());
  const ScopeLists& scope = tables.value().command_scopes.at(*entry.scope_id);
  EXPECT_EQ(scope.allow, (std::vector<nlohmann::json>{{{"path", "/tmp/*"}}}));
  EXPECT_EQ(scope.deny, (std::vector<nlohmann::json>{{{"path", "/tmp/secret"}}}));
  EXPECT_TRUE(tables.value().global_scopes.empty());
}

struct BadReference {
  const char* name;
  const char* reference;
  const char* message;
};

// Messages are compared in full, so a change of wording fails here. A bare name is accepted inside
// a set, where the group is known, but a capability has no group to supply. The cycle must end in
// an error that names demo:loop-a instead of recursing without end.
TEST(ResolveGrants, UnresolvableReferencesAreErrors) {
  const BadReference cases[] = {
      {"unknown group", "nothing:default", "Permission group \"nothing\" not found"},
      {"unknown permission", "demo:allow-pong", "Permission \"demo:allow-pong\" not found"},
      {"bare at top level", "allow-ping", "Permission reference \"allow-ping\" names no group"},
      {"cycle", "demo:loop-a", "Permission set \"demo:loop-a\" includes itself"},
  };
  for (const BadReference& c : cases) {
    SCOPED_TRACE(c.name);
    Result<GrantTables> tables = resolve_one(small_catalog(), local_main({c.reference}));
    ASSERT_FALSE(tables);
    EXPECT_EQ(tables.error().message, c.message);
  }
}

}  // namespace
}  // namespace zm
