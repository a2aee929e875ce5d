#pragma once

#include <string>
#include <string_view>

namespace zm {

// The full command name under which a taken-over link click asks the host to
// open the link.
inline constexpr std::string_view kOpenUrlCommand = "plugin:opener|open_url";

// The page script that takes over link clicks asking for a new window (or made
// with Control or Shift held) and sends them to the host as open requests. It
// belongs in the top-level document only, injected at document start, after
// the bridge's own page script.
const std::string& link_click_script();

}  // namespace zm
