#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_assets.h"

namespace zm {

// The shell's own URI scheme and the origin it serves the frontend on. The
// scheme is registered as secure, so pages served from it are a secure context
// even though their location protocol is "app:", never "https:".
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOriginPrefix = "app://localhost";

// The asset path a request URI names: the URI without query and fragment,
// below the app origin prefix, without one trailing "/", percent-decoded,
// made valid UTF-8, and without one leading "/"; "index.html" when that
// leaves nothing. A URI outside the app origin names the empty path and so
// "index.html". The URI comes from the web process and is untrusted; any
// bytes are accepted.
std::string asset_path_from_uri(std::string_view uri);

// The key a text is stored under: the text itself when it begins with "/",
// otherwise "/" followed by the text.
std::string asset_key(std::string_view text);

// The keys tried for a path, in order: the path, the path with ".html", the
// path with "/index.html", and "/index.html".
std::array<std::string, 4> candidate_keys(std::string_view path);

struct ServedAsset {
  std::string key;
  std::vector<uint8_t> bytes;  // decompressed, owned by this request alone
};

// What a request resolved to: the decoded path (needed for the media type and
// the error text) and the first candidate the set holds and could decompress.
struct AssetLookup {
  std::string path;
  std::optional<ServedAsset> asset;  // nothing: no candidate exists
};

AssetLookup find_asset(std::string_view uri, const EmbeddedAssets& assets);

}  // namespace zm
