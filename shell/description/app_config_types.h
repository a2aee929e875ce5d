/*
 * Holds an application's settings as plain data, with AppConfig at the root and the app, build and
 * bundle sections nested in it by value. Copying an AppConfig therefore copies every section with
 * it. Strings, lists and maps without a default start empty, and nothing here parses or checks a
 * value.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/window/window_definition.h"

namespace zm {

// The declarative description of an application the shell runs: its
// windows (shell/window/window_definition.h), security settings and
// packaging. The shell consumes it; the program fills it in (config/).

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;
};

enum class Pattern { Direct, Isolation };

struct SecurityConfig {
  // An unset policy differs from one set to an empty string, so test for presence before reading
  // the text; `headers` below makes the same distinction for an empty map.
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
  // The two positions share one height and mirror each other about the window's middle: (180 +
  // 480) / 2 = 330, half of 660. Changing the width alone breaks that symmetry.
  uint32_t window_width = 660, window_height = 400;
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
  // Text keeps the version parts distinct: as numbers, 10.10 and 10.1 would be equal.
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
  std::string identifier;
  std::optional<std::string> schema;
  std::optional<std::string> main_binary_name;
  AppSection app;
  BuildSection build;
  BundleSection bundle;
  std::map<std::string, std::string> plugins;  // per-extension settings
};

}  // namespace zm
