#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/commands/base_directory.h"

namespace zm {

// How the running program was installed, as far as it can tell for certain:
// "appimage" when the AppImage runtime started it (it sets $APPIMAGE), "deb"
// when dpkg's file list of `package_name` holds the running executable, and
// nothing otherwise (a build tree, a copy, a package format it cannot check).
std::optional<std::string> detect_bundle_type(const DirectoryEnv& env, std::string_view package_name);

}  // namespace zm
