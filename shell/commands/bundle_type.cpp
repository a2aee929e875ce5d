/*
 * Names how the program was packaged, letting a non-empty, absolute $APPIMAGE win over the type
 * the build recorded.
 */
#include "shell/commands/bundle_type.h"

namespace zm {

std::optional<std::string> detect_bundle_type(const DirectoryEnv& env, std::string_view built_as) {
  if (auto image = env.user.getenv("APPIMAGE"); image && !image->empty() && image->front() == '/')
    return "appimage";
  if (!built_as.empty()) return std::string(built_as);
  return std::nullopt;
}

}  // namespace zm
