/*
 * Pins the contents of the built-in permission catalog: its groups, the number of permissions in
 * each, how permissions are named after commands, and what the default sets refer to. The tests
 * read one shared catalog through catalog() and manifest(). Rules that hold for whole groups are
 * checked by loops, with kCounts giving the expected sizes, while literal lists and spot checks
 * fix the exact spellings that a loop built on the naming functions could not catch.
 */
#include "config/permission_catalog.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zm {
namespace {

using Strings = std::vector<std::string>;

// The static is built on the first call and is const afterwards, so references that tests take
// into it stay valid and no test can alter what another one sees.
const PermissionCatalog& catalog() {
  static const PermissionCatalog built = make_permission_catalog();
  return built;
}

// Takes the full key, such as "core:window". An unknown key makes at() throw, which fails the
// test.
const PermissionManifest& manifest(const std::string& key) { return catalog().at(key); }

// The expected list is in string order, where "core" comes before "core:app" because a prefix
// sorts first.
TEST(PermissionCatalog, HoldsTheTwelveGroupsOrderedByKey) {
  Strings keys;
  for (const auto& [key, unused] : catalog()) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                           "core:resources", "core:tray", "core:webview", "core:window", "opener",
                           "window-state"}));
}

// Expected sizes of one group. A group made of allow and deny pairs has twice as many permissions
// as commands.
struct GroupCounts {
  const char* key;
  size_t commands;
  size_t permissions;
};

// The opener group has 7 permissions for 3 commands: three pairs make 6, and allow-default-urls is
// the seventh. Over the whole table that gives 169 commands, 2 * 169 + 1 = 339 permissions.
constexpr GroupCounts kCounts[] = {
    {"core", 0, 0},          {"core:app", 15, 30},      {"core:event", 4, 8},
    {"core:image", 5, 10},   {"core:menu", 22, 44},     {"core:path", 8, 16},
    {"core:resources", 1, 2}, {"core:tray", 12, 24},    {"core:webview", 18, 36},
    {"core:window", 78, 156}, {"opener", 3, 7},         {"window-state", 3, 6},
};

// Sums the sizes found in the catalog, not the expected ones, so the total is a second check on
// the table above.
TEST(PermissionCatalog, PermissionCountsPerGroupAddUpTo339) {
  size_t total = 0;
  for (const GroupCounts& expected : kCounts) {
    SCOPED_TRACE(expected.key);
    const PermissionManifest& group = manifest(expected.key);
    EXPECT_EQ(group.permissions.size(), expected.permissions);
    total += group.permissions.size();
  }
  EXPECT_EQ(total, 339u);
}

// Every permission of the pair groups is either an allow or a deny of exactly
// one command, named from that command by the naming rule, and each command
// has both.
TEST(PermissionCatalog, PairGroupsHoldAnAllowAndADenyPerCommand) {
  for (const GroupCounts& expected : kCounts) {
    std::string key = expected.key;
    // These two groups do not follow the pair rule: core has no permissions of its own, and opener
    // has one that neither allows nor denies a command.
    if (key == "core" || key == "opener") continue;
    SCOPED_TRACE(key);
    Strings allowed, denied;
    for (const auto& [identifier, permission] : manifest(key).permissions) {
      // The opposite list must be empty too, so a permission that allows one command and denies
      // another falls through to the failure below.
      if (permission.allowed_commands.size() == 1 && permission.denied_commands.empty()) {
        EXPECT_EQ(identifier, allow_permission_name(permission.allowed_commands[0]));
        allowed.push_back(permission.allowed_commands[0]);
      } else if (permission.denied_commands.size() == 1 && permission.allowed_commands.empty()) {
        EXPECT_EQ(identifier, deny_permission_name(permission.denied_commands[0]));
        denied.push_back(permission.denied_commands[0]);
      } else {
        // ADD_FAILURE does not end the test, so one run reports every odd permission.
        ADD_FAILURE() << identifier << " is neither a single allow nor a single deny";
      }
    }
    EXPECT_EQ(allowed.size(), expected.commands);
    // The lists were gathered in identifier order. Sorting them by command leaves only membership
    // to compare, and since the size of the allowed list is checked above, equality fixes the
    // number of denied commands as well.
    std::sort(allowed.begin(), allowed.end());
    std::sort(denied.begin(), denied.end());
    EXPECT_EQ(allowed, denied);
  }
}

// The identifiers come out in map order, so allow-default-urls leads the list and the deny half
// follows the allow half.
TEST(PermissionCatalog, OpenerHoldsItsPairsAndTheUrlScope) {
  Strings identifiers;
  for (const auto& [identifier, unused] : manifest("opener").permissions)
    identifiers.push_back(identifier);
  EXPECT_EQ(identifiers, (Strings{"allow-default-urls", "allow-open-path", "allow-open-url",
                                  "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                                  "deny-reveal-item-in-dir"}));
}

struct NamingCase {
  const char* command;
  const char* allow;
  const char* deny;
};

// Underscores are replaced one for one, with no trimming or merging. "__x__" becomes "--x--", and
// after the "allow-" prefix that gives "allow---x--" with three hyphens in a row.
TEST(PermissionCatalog, NamingRuleTurnsEveryUnderscoreIntoAHyphen) {
  const NamingCase cases[] = {
      {"title", "allow-title", "deny-title"},
      {"set_title", "allow-set-title", "deny-set-title"},
      {"set_as_windows_menu_for_nsapp", "allow-set-as-windows-menu-for-nsapp",
       "deny-set-as-windows-menu-for-nsapp"},
      {"__x__", "allow---x--", "deny---x--"},
  };
  for (const NamingCase& c : cases) {
    EXPECT_EQ(allow_permission_name(c.command), c.allow);
    EXPECT_EQ(deny_permission_name(c.command), c.deny);
  }
}

// One expected permission. Both command lists are compared, so the empty one states that the
// permission does nothing in the other direction.
struct SpotCheck {
  const char* group;
  const char* identifier;
  Strings allowed;
  Strings denied;
};

// The identifiers and commands are written out by hand, so these cases do not depend on the naming
// functions that the pair test uses.
TEST(PermissionCatalog, SpotChecksAcrossGroups) {
  const SpotCheck cases[] = {
      {"core:window", "allow-set-title", {"set_title"}, {}},
      {"core:window", "deny-set-title", {}, {"set_title"}},
      {"core:window", "deny-start-resize-dragging", {}, {"start_resize_dragging"}},
      {"core:app", "allow-shell-version", {"shell_version"}, {}},
      {"core:app", "deny-shell-version", {}, {"shell_version"}},
      {"core:app", "deny-fetch-data-store-identifiers", {}, {"fetch_data_store_identifiers"}},
      {"core:menu", "allow-set-as-help-menu-for-nsapp", {"set_as_help_menu_for_nsapp"}, {}},
      {"core:tray", "allow-set-icon-with-as-template", {"set_icon_with_as_template"}, {}},
      {"core:webview", "deny-set-webview-background-color", {}, {"set_webview_background_color"}},
      {"core:resources", "allow-close", {"close"}, {}},
      {"opener", "allow-open-url", {"open_url"}, {}},
      {"window-state", "deny-save-window-state", {}, {"save_window_state"}},
  };
  for (const SpotCheck& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.identifier);
    const auto& permissions = manifest(c.group).permissions;
    auto found = permissions.find(c.identifier);
    // Must be an ASSERT, because the lines below dereference the iterator.
    ASSERT_NE(found, permissions.end());
    EXPECT_EQ(found->second.identifier, c.identifier);
    EXPECT_EQ(found->second.allowed_commands, c.allowed);
    EXPECT_EQ(found->second.denied_commands, c.denied);
  }
}

// The references name their groups in full because they point outside core, where a bare name
// would be looked up in the set's own group. Their order is part of the check and is not
// alphabetical: path comes first. The opener and window-state groups are not among them.
TEST(PermissionCatalog, CoreHoldsOnlyItsDefaultSetOfNineReferences) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->permissions,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
}

struct DefaultSetCase {
  const char* group;
  Strings references;
};

// The lists are compared in the order the catalog stores them, which is not always sorted: in
// core:app, allow-version comes first. The core groups here hold 70 references, and the 22 of the
// menu set bring that to the 92 commands that core:default grants.
TEST(PermissionCatalog, DefaultSetsListTheirReferencesInOrder) {
  const DefaultSetCase cases[] = {
      {"core:app",
       {"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-from-bytes", "allow-from-path", "allow-new", "allow-rgba", "allow-size"}},
      {"core:path",
       {"allow-basename", "allow-dirname", "allow-extname", "allow-is-absolute", "allow-join",
        "allow-normalize", "allow-resolve", "allow-resolve-directory"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-get-by-id", "allow-new", "allow-remove-by-id", "allow-set-icon",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template", "allow-set-menu",
        "allow-set-show-menu-on-left-click", "allow-set-temp-dir-path", "allow-set-title",
        "allow-set-tooltip", "allow-set-visible"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window",
       {"allow-activity-name",     "allow-available-monitors", "allow-current-monitor",
        "allow-cursor-position",   "allow-get-all-windows",    "allow-inner-position",
        "allow-inner-size",        "allow-internal-toggle-maximize", "allow-is-always-on-top",
        "allow-is-closable",       "allow-is-decorated",       "allow-is-enabled",
        "allow-is-focused",        "allow-is-fullscreen",      "allow-is-maximizable",
        "allow-is-maximized",      "allow-is-minimizable",     "allow-is-minimized",
        "allow-is-resizable",      "allow-is-visible",         "allow-monitor-from-point",
        "allow-outer-position",    "allow-outer-size",         "allow-primary-monitor",
        "allow-scale-factor",      "allow-scene-identifier",   "allow-theme",
        "allow-title"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"window-state", {"allow-filename", "allow-restore-state", "allow-save-window-state"}},
  };
  for (const DefaultSetCase& c : cases) {
    SCOPED_TRACE(c.group);
    const PermissionManifest& group = manifest(c.group);
    // Has to stop the test when the set is absent, since the optional is dereferenced next.
    ASSERT_TRUE(group.default_set.has_value());
    EXPECT_EQ(group.default_set->permissions, c.references);
    // Every bare reference names a permission of the group itself.
    for (const std::string& reference : group.default_set->permissions)
      EXPECT_TRUE(group.permissions.contains(reference)) << reference;
  }
}

// The menu set is the only "every command" set not spelled out above; its
// length and membership are checked against the group's own allows.
TEST(PermissionCatalog, MenuDefaultSetHoldsTheAllowOfEveryCommand) {
  const PermissionManifest& menu = manifest("core:menu");
  ASSERT_TRUE(menu.default_set.has_value());
  Strings allows;
  // Walks the map in identifier order, so the collected allows are already sorted.
  for (const auto& [identifier, permission] : menu.permissions)
    if (!permission.allowed_commands.empty()) allows.push_back(identifier);
  // A copy, because the catalog is const and the set's own order need not be alphabetical.
  Strings listed = menu.default_set->permissions;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, allows);
  EXPECT_EQ(listed.size(), 22u);
}

// Having no commands is what makes this scope apply to the whole opener group when it is resolved.
// The deny scope must be an absent optional, which is different from an empty list.
TEST(PermissionCatalog, DefaultUrlsIsAScopeOnlyPermission) {
  const Permission& urls = manifest("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  EXPECT_TRUE(urls.denied_commands.empty());
  EXPECT_FALSE(urls.scope_deny.has_value());
  ASSERT_TRUE(urls.scope_allow.has_value());
  const std::vector<nlohmann::json> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(*urls.scope_allow, expected);
}

// Every group must have a default set, and each permission must repeat its map key as its
// identifier. A set's description is a plain string and is checked for being empty, while a
// permission's optional fields must hold no value at all.
TEST(PermissionCatalog, CarriesNoDescriptionsVersionsPlatformsOrOtherSets) {
  for (const auto& [key, group] : catalog()) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(group.default_set.has_value());
    EXPECT_EQ(group.default_set->identifier, "default");
    EXPECT_EQ(group.default_set->description, "");
    EXPECT_TRUE(group.other_sets.empty());
    EXPECT_FALSE(group.global_scope_schema.has_value());
    for (const auto& [identifier, permission] : group.permissions) {
      SCOPED_TRACE(identifier);
      EXPECT_EQ(permission.identifier, identifier);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.version.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_FALSE(permission.scope_deny.has_value());
      // The single exception, whose allow scope is checked by the test above.
      if (identifier != "allow-default-urls") {
        EXPECT_FALSE(permission.scope_allow.has_value());
      }
    }
  }
}

}  // namespace
}  // namespace zm
