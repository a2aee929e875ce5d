#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/commands/base_directory.h"

namespace zm {

// How the running program is distributed: "appimage" when the AppImage
// runtime started it (it sets $APPIMAGE), otherwise what the build says it
// was made for (`built_as`, "deb" for the Debian package's program), and
// nothing for a build that was made for no package (a build tree, a copy).
// It never asks a package manager: its database says which files a package
// put down, not which program is running.
std::optional<std::string> detect_bundle_type(const DirectoryEnv& env, std::string_view built_as);

}  // namespace zm
