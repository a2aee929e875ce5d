#pragma once

#include <map>
#include <string>
#include <string_view>

#include "assets/asset_request.h"
#include "assets/embedded_assets.h"

namespace zm {

inline constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";
inline constexpr std::string_view kContentTypeHeader = "Content-Type";

// One answer of the app origin, complete and independent of any toolkit; the
// glue only copies it into the engine's response object.
struct AssetResponse {
  int status = 200;
  std::map<std::string, std::string, std::less<>> headers;
  std::string body;  // bytes; valid UTF-8 for HTML assets and errors

  std::string_view content_type() const;
};

// The media type the extension table gives a path: the text after its last
// ".", compared exactly; "application/octet-stream" for a path without ".",
// "text/html" for an extension the table does not list.
std::string_view media_type_for_path(std::string_view path);

// True when the body, after leading HTML whitespace, starts with one of the
// HTML signatures (ASCII case-insensitive) followed by a space or ">".
bool looks_like_html(std::string_view body);

// The Content-Type of a served body: from the extension for ".svg" paths,
// otherwise "text/html" for HTML-looking bodies and the extension for the
// rest. HTML is the only signature recognised: the frontend's one file is
// HTML, and every other body is named by its extension.
std::string_view content_type_for(std::string_view path, std::string_view body);

// Builds the answer to a resolved request. window_origin is sent as the
// allowed origin whatever the outcome.
AssetResponse build_asset_response(AssetLookup lookup, std::string_view window_origin);

// The whole handler apart from the engine: map the URI, decompress the served
// asset into a fresh buffer and build the response. Safe to run on any thread
// at once with others: the set is immutable and nothing is cached.
AssetResponse respond_to_asset_request(std::string_view uri, std::string_view window_origin,
                                       const EmbeddedAssets& assets);

}  // namespace zm
