#pragma once

#include <cstdint>
#include <span>

#include "config/app_config.h"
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
};

}  // namespace zm
