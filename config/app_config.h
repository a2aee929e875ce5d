#pragma once

#include "shell/description/app_config_types.h"

namespace zm {

// The program's bundle identifier: it names the per-user data and cache
// directories.
inline constexpr char kBundleIdentifier[] = "com.ambrelquorin.zelvomeridan";

// The compiled-in configuration of this program, built fresh on each call.
AppConfig make_app_config();

// The workspace site's host (with optional ":port"), a build setting.
const char* workspace_host();

}  // namespace zm
