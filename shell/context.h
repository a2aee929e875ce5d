#pragma once

#include <cstdint>
#include <span>

#include "assets/embedded_assets.h"
#include "config/app_config.h"
#include "config/grants.h"
#include "config/package_info.h"

namespace zm {

// The compiled-in context: built once before the shell starts, read-only
// afterwards, owned by the shell from the run on.
struct Context {
  AppConfig config;
  PackageInfo package;
  // The default window icon: 32 x 32 RGBA, referenced, not copied.
  std::span<const uint8_t> icon_rgba;
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
  // The frontend served on the local app origin; static data.
  const EmbeddedAssets* assets = nullptr;
  // The access-control tables, resolved from the catalog and the capability.
  GrantTables grants;
};

}  // namespace zm
