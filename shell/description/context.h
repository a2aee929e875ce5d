#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/description/app_config_types.h"
#include "shell/app_origin/asset_source.h"
#include "shell/bridge/grant_tables.h"
#include "shell/window/certificate_allowance.h"
#include "shell/description/package_info_types.h"

namespace zm {

// The description the shell runs: built once by the program before the shell
// starts, read-only afterwards, owned by the shell from the run on.
struct Context {
  AppConfig config;
  PackageInfo package;
  // The default window icon: 32 x 32 RGBA, referenced, not copied.
  std::span<const uint8_t> icon_rgba;
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
  // The icon at every size windows show it at, each a PNG file's bytes,
  // referenced, not copied.
  std::vector<std::span<const uint8_t>> icon_sizes_png;
  // What the web views serve on the shell's own secure scheme; it outlives
  // the shell (static data in the program).
  const AssetSource* assets = nullptr;
  // The access-control tables, resolved from the catalog and the capability.
  GrantTables grants;
};


}  // namespace zm
