#pragma once

#include <string>
#include <string_view>

namespace zm {

// The origin a window's web view sends as Access-Control-Allow-Origin, from
// the URL the window was created with: "null" for a data URL, an unparsable
// URL, or a URL whose scheme has no (scheme, host, port) origin; otherwise
// the scheme, "://", the host, and ":" with the port when the URL names one
// other than the scheme's default. Only http, https, ws, wss and ftp have
// such an origin; a blob URL has the origin of the http(s) URL it wraps.
std::string window_origin_for(std::string_view url);

}  // namespace zm
