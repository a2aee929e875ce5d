#pragma once

#include <optional>
#include <string>

namespace zm {

// The scheme of an address in lower case; nothing when it has none.
std::optional<std::string> scheme_of(const std::string& url);

// The origin of an http(s) address as "scheme://host" with ":port" only
// when it is not the scheme's default; scheme and host in lower case.
// Nothing for any other scheme or an address that does not parse.
std::optional<std::string> web_origin_of(const std::string& url);

}  // namespace zm
