#include "shell/commands/bundle_type.h"

namespace zm {

namespace {

bool has_line(std::string_view text, std::string_view wanted) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> detect_bundle_type(const DirectoryEnv& env, std::string_view package_name) {
  if (auto image = env.user.getenv("APPIMAGE"); image && !image->empty() && image->front() == '/')
    return "appimage";
  auto exe = env.executable_path ? env.executable_path() : std::nullopt;
  if (!exe || exe->empty() || !env.read_file) return std::nullopt;
  auto list = env.read_file("/var/lib/dpkg/info/" + std::string(package_name) + ".list");
  if (list && has_line(*list, *exe)) return "deb";
  return std::nullopt;
}

}  // namespace zm
