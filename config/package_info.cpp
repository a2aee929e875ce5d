/*
 * Joins fixed package texts to a version parsed from the caller's text; text that does not parse
 * gives no package information at all.
 */
#include "config/package_info.h"

#include "config/build_settings.h"

namespace zm {

std::optional<PackageInfo> make_package_info(std::string_view version_text) {
  auto version = parse_semantic_version(version_text);
  if (!version) return std::nullopt;
  return PackageInfo{
      .name = "Zelvo Meridan",
      .version = *version,
      .authors = "Ambrel Quorin LLC",
      .description = "Zelvo Meridan \u2014 reproducibility-first research platform (desktop)",
      .package_name = "zelvo-meridan",
      .bundle_type = ZELVO_BUNDLE_TYPE,
  };
}

}  // namespace zm
