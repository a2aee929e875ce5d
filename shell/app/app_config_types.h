/*
 * Holds plain value types with defaults and no logic beyond comparing colours, nested from
 * AppConfig at the bottom up to single windows, colours and margins. On activation the application
 * walks app.windows and hands the definitions to create_window, which builds the web view, its
 * behaviour and the window from them. A std::optional member keeps "not set" apart from zero,
 * false or empty, so the reader of the value picks the fallback. Nothing here validates or links
 * fields; consumers receive them exactly as filled in.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zm {

// The declarative description of an application the shell runs: its
// windows, security settings and packaging. The shell consumes it; the
// program fills it in (config/). Every key the description knows is
// carried, including those that have no effect on Linux, so the record says
// exactly what the application asks for.
struct Rgba {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  // Compares alpha as well, so two fully transparent colours with different red values are
  // unequal.
  bool operator==(const Rgba&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct PreventOverflowMargin {
  uint32_t width = 0, height = 0;
};

struct LogicalPoint {
  double x = 0, y = 0;
};

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Rgba> color;
};

struct WindowDefinition {
  // Keys bridge calls, event targets, window lookup and the saved geometry record. Lookup returns
  // the first live window that matches, so each window needs its own label.
  std::string label = "main";
  // When false, activation skips this entry and the definition stays as data only.
  bool create = true;
  std::string url;  // the first page; an absolute URL
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // Each coordinate can be absent on its own, and 0 is a real position rather than "unset".
  std::optional<double> x, y;
  // Fractions are allowed here, but the sandbox notice window converts to int, so 800.6 becomes
  // 800 there.
  double width = 800, height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<PreventOverflowMargin> prevent_overflow;  // absent: may overflow
  bool prevent_overflow_flag = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Zelvo Meridan";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<LogicalPoint> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Can only take developer tools away: absent counts as true, and the result is combined by "and"
  // with the program-wide browsing option, so true has no effect where that option is off.
  std::optional<bool> devtools;
  std::optional<Rgba> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  // Also the folder whose free space is watched; when absent, the default data directory for the
  // application's identifier is watched instead.
  std::optional<std::string> data_directory;
  std::optional<std::array<uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;
};

enum class Pattern { Direct, Isolation };

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  AssetProtocol asset_protocol;
  Pattern pattern = Pattern::Direct;
  std::vector<std::string> capabilities;  // empty: every compiled-in capability
  std::optional<std::map<std::string, std::string>> headers;
};

struct AppSection {
  // Created in list order. A creation error is fatal, so if the second of three fails, the third
  // is never tried.
  std::vector<WindowDefinition> windows;
  SecurityConfig security;
  bool tray_icon = false;
  bool with_global_api = false;
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
};

struct BuildSection {
  std::string frontend_dist = "../dist";
  std::optional<std::string> dev_url;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command, before_build_command, before_bundle_command;
  std::vector<std::string> features;
  bool remove_unused_commands = false;
  std::vector<std::string> additional_watch_folders;
};

struct DmgLayout {
  uint32_t window_width = 660, window_height = 400;
  // The two icon positions mirror each other in the default window: 180 and 480 average 330, half
  // of the width 660, and both share the height 170.
  int32_t app_x = 180, app_y = 170;
  int32_t applications_x = 480, applications_y = 170;
};

struct BundleSection {
  bool active = true;
  std::string targets = "all";
  std::vector<std::string> icons;
  std::optional<std::string> publisher, homepage, copyright, license, category;
  std::optional<std::string> short_description, long_description;
  std::vector<std::string> resources, external_bin;
  std::vector<std::string> file_associations;
  // Kept as text because a version is not a decimal number: as numbers, 10.10 and 10.1 would be
  // equal.
  std::string minimum_macos_version = "10.13";
  std::string minimum_ios_version = "14.0";
  uint32_t android_min_sdk = 24;
  std::string rpm_release = "1";
  DmgLayout dmg;
  std::map<std::string, std::string> deb_files, rpm_files, appimage_files, macos_files;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  // The default web data directory and, unless its options name another, the window-state
  // directory depend on this, so changing it makes the program look elsewhere for existing saved
  // data.
  std::string identifier;
  std::optional<std::string> schema;
  std::optional<std::string> main_binary_name;
  AppSection app;
  BuildSection build;
  BundleSection bundle;
  std::map<std::string, std::string> plugins;  // per-extension settings
};

}  // namespace zm
