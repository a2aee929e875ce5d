#pragma once

#include <optional>
#include <string_view>

#include "shell/description/package_info_types.h"

namespace zm {

// The package information, with the version parsed from the configuration.
std::optional<PackageInfo> make_package_info(std::string_view version_text);

}  // namespace zm
