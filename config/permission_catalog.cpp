/*
 * Turns constant tables of command names into the permission catalog that grants are resolved
 * against. Each row of kGroups ties a group key to its commands and to the recipe for its default
 * set. make_manifest expands one row into an allow and a deny permission per command, an extra
 * permission if the row has one, and the default set; make_permission_catalog stores each result
 * under its key. The "core" row has no commands of its own: its default set only refers to the
 * defaults of the other core groups.
 */
#include "config/permission_catalog.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace zm {
namespace {

using Names = std::span<const std::string_view>;

// Each group's commands appear here exactly once; every permission identifier
// is derived from them by the naming rule, so a command added or renamed here
// cannot leave its allow and deny pair out of step.

constexpr std::array<std::string_view, 15> kAppCommands = {
    "app_hide", "app_show", "bundle_type", "default_window_icon",
    "fetch_data_store_identifiers", "identifier", "name", "register_listener",
    "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
    "shell_version", "supports_multiple_windows", "version"};

// The size of each table is written out and must move with its list: one name too many does not
// compile, but a size too large leaves empty names at the end, which make_manifest would turn into
// permissions like any other.
constexpr std::array<std::string_view, 4> kEventCommands = {"emit", "emit_to", "listen", "unlisten"};

// A command name may recur in other groups, as "new" does in menu and tray: each group has its own
// manifest, so the equal identifiers do not collide.
constexpr std::array<std::string_view, 5> kImageCommands = {"from_bytes", "from_path", "new", "rgba",
                                                           "size"};

// This group is marked all_allows in kGroups, so a name added here also joins the group's default
// set, which core's default set refers to in turn.
constexpr std::array<std::string_view, 22> kMenuCommands = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};

constexpr std::array<std::string_view, 8> kPathCommands = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory"};

constexpr std::array<std::string_view, 1> kResourcesCommands = {"close"};

constexpr std::array<std::string_view, 12> kTrayCommands = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};

constexpr std::array<std::string_view, 18> kWebviewCommands = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
    "webview_position", "webview_show", "webview_size"};

constexpr std::array<std::string_view, 78> kWindowCommands = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
    "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
    "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
    "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
    "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom",
    "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
    "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
    "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
    "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
    "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
    "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
    "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"};

constexpr std::array<std::string_view, 3> kOpenerCommands = {"open_path", "open_url",
                                                            "reveal_item_in_dir"};

constexpr std::array<std::string_view, 3> kWindowStateCommands = {"filename", "restore_state",
                                                                 "save_window_state"};

// Default sets, in the order their references are listed. Most name the allow
// permissions of some of the group's commands; those sets are written as the
// commands and turned into identifiers by the naming rule.

constexpr std::array<std::string_view, 9> kCoreDefaultReferences = {
    "core:path:default", "core:event:default", "core:window:default",
    "core:webview:default", "core:app:default", "core:image:default",
    "core:resources:default", "core:menu:default", "core:tray:default"};

constexpr std::array<std::string_view, 8> kAppDefaultAllows = {
    "version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
    "remove_listener", "supports_multiple_windows"};

// The whole group, in an order of its own. Because the list is written out, a command added to
// kEventCommands stays out of the default set until it is added here too.
constexpr std::array<std::string_view, 4> kEventDefaultAllows = {"listen", "unlisten", "emit",
                                                                "emit_to"};

// The other 14 of the 18 webview commands, create_webview and clear_all_browsing_data among them,
// still get allow permissions, but no default set here refers to those.
constexpr std::array<std::string_view, 4> kWebviewDefaultAllows = {
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};

// Queries only, but for internal_toggle_maximize: nothing that moves, resizes,
// closes, drags or sets a property of a window.
constexpr std::array<std::string_view, 28> kWindowDefaultAllows = {
    "activity_name", "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
    "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
    "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
    "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};

// open_path is left out: its allow permission exists, but this default set does not include it.
constexpr std::array<std::string_view, 2> kOpenerDefaultAllows = {"open_url",
                                                                 "reveal_item_in_dir"};

// The whole group, though kCoreDefaultReferences does not list window-state, so core's default set
// does not bring these in.
constexpr std::array<std::string_view, 3> kWindowStateDefaultAllows = {
    "filename", "restore_state", "save_window_state"};

// A permission that allows no command and only carries a URL scope: the
// addresses the external opener may hand to the desktop when it is granted.
constexpr std::string_view kDefaultUrlsIdentifier = "allow-default-urls";
// These are the same four schemes that link_click_script takes over, so a change to one list calls
// for a look at the other.
constexpr std::array<std::string_view, 4> kDefaultUrls = {"mailto:*", "tel:*", "http://*",
                                                         "https://*"};

constexpr std::array<std::string_view, 1> kOpenerDefaultExtras = {kDefaultUrlsIdentifier};

// Each pattern becomes an object such as {"url": "tel:*"}, since the check in open_scope.cpp looks
// the pattern up under that key and skips entries of another shape. With no "app" rule in it, an
// entry counts only for requests that name no program to open with.
Permission default_urls_permission() {
  std::vector<nlohmann::json> urls;
  for (std::string_view url : kDefaultUrls) urls.push_back({{"url", std::string(url)}});
  return Permission{.identifier = std::string(kDefaultUrlsIdentifier), .scope_allow = std::move(urls)};
}

// One row of kGroups; a row leaves out the members it does not use. The spans own nothing, so they
// must point at arrays that outlive the row, as the constexpr tables above do.
struct GroupSource {
  std::string_view key;
  Names commands{};
  // The default set: the allow permissions of these commands (or of every
  // command when all_allows is set), then the literal references.
  bool all_allows = false;
  // Ignored when all_allows is set: make_manifest takes one list or the other and does not merge
  // them.
  Names default_allows{};
  // Copied as written, without the naming rule, so an entry must already be a full identifier or
  // reference.
  Names default_references{};
  // A group's permissions beyond its allow and deny pairs.
  Permission (*extra_permission)() = nullptr;
};

// A key is also the prefix of references to its group, as core:window is in core:window:default,
// so renaming one means changing kCoreDefaultReferences too. Designated initialisers must follow
// the member order of GroupSource.
constexpr std::array<GroupSource, 12> kGroups = {{
    {.key = "core", .default_references = kCoreDefaultReferences},
    {.key = "core:app", .commands = kAppCommands, .default_allows = kAppDefaultAllows},
    {.key = "core:event", .commands = kEventCommands, .default_allows = kEventDefaultAllows},
    {.key = "core:image", .commands = kImageCommands, .all_allows = true},
    {.key = "core:menu", .commands = kMenuCommands, .all_allows = true},
    {.key = "core:path", .commands = kPathCommands, .all_allows = true},
    {.key = "core:resources", .commands = kResourcesCommands, .all_allows = true},
    {.key = "core:tray", .commands = kTrayCommands, .all_allows = true},
    {.key = "core:webview", .commands = kWebviewCommands, .default_allows = kWebviewDefaultAllows},
    {.key = "core:window", .commands = kWindowCommands, .default_allows = kWindowDefaultAllows},
    {.key = "opener",
     .commands = kOpenerCommands,
     .default_allows = kOpenerDefaultAllows,
     .default_references = kOpenerDefaultExtras,
     .extra_permission = default_urls_permission},
    {.key = "window-state",
     .commands = kWindowStateCommands,
     .default_allows = kWindowStateDefaultAllows},
}};

// For opener, three commands give six permissions and the extra one makes seven; its default set
// then lists the allow names of open_url and reveal_item_in_dir, followed by allow-default-urls.
PermissionManifest make_manifest(const GroupSource& group) {
  PermissionManifest manifest;
  for (std::string_view command : group.commands) {
    std::string allow = allow_permission_name(command);
    std::string deny = deny_permission_name(command);
    // The name serves as both key and identifier, so it is copied: moving it into the Permission
    // could leave the key empty, as both arguments are evaluated before the entry is built.
    manifest.permissions.emplace(
        allow, Permission{.identifier = allow, .allowed_commands = {std::string(command)}});
    manifest.permissions.emplace(
        deny, Permission{.identifier = deny, .denied_commands = {std::string(command)}});
  }
  if (group.extra_permission) {
    Permission extra = group.extra_permission();
    // std::move is only a cast here; a standard map's pair builds its key before its value, so the
    // identifier is copied while still intact.
    manifest.permissions.emplace(extra.identifier, std::move(extra));
  }

  PermissionSet defaults{.identifier = std::string(kDefaultSetIdentifier)};
  for (std::string_view command : group.all_allows ? group.commands : group.default_allows)
    defaults.permissions.push_back(allow_permission_name(command));
  for (std::string_view reference : group.default_references)
    defaults.permissions.emplace_back(reference);
  manifest.default_set = std::move(defaults);
  return manifest;
}

}  // namespace

PermissionCatalog make_permission_catalog() {
  PermissionCatalog catalog;
  for (const GroupSource& group : kGroups) catalog.emplace(group.key, make_manifest(group));
  return catalog;
}

}  // namespace zm
