#pragma once

#include <optional>
#include <string_view>

// The pages the workspace test site serves on its own when the pages
// directory has nothing for a path. The same binary doubles as the demo
// workspace site for newcomers, so `/dashboard` is a small but finished-looking
// page rather than a bare fixture.
namespace zm::site {

struct BuiltinPage {
  std::string_view content_type;
  std::string_view body;
};

// "/dashboard", "/report.js" (the reporting helper test pages include) and
// "/blank" (a page that paints nothing, used by `/slow`).
std::optional<BuiltinPage> builtin_page(std::string_view path);

}  // namespace zm::site
