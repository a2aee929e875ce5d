#include "assets/asset_request.h"

#include "assets/lossy_utf8.h"

namespace zm {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each "%" followed by two hexadecimal digits becomes that byte; any other
// "%" stays as it is. The result may be any bytes, including NUL and "/".
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string asset_path_from_uri(std::string_view uri) {
  std::string_view text = uri.substr(0, uri.find_first_of("?#"));

  std::string_view path;
  if (text.starts_with(kAppOriginPrefix)) path = text.substr(kAppOriginPrefix.size());

  if (path.ends_with('/')) path.remove_suffix(1);

  std::string decoded = to_valid_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view text) {
  if (text.starts_with('/')) return std::string(text);
  std::string key = "/";
  key += text;
  return key;
}

std::array<std::string, 4> candidate_keys(std::string_view path) {
  std::string with_html(path);
  with_html += ".html";
  std::string with_index(path);
  with_index += "/index.html";
  return {asset_key(path), asset_key(with_html), asset_key(with_index), asset_key("index.html")};
}

AssetLookup find_asset(std::string_view uri, const EmbeddedAssets& assets) {
  AssetLookup lookup{asset_path_from_uri(uri), std::nullopt};
  for (std::string& key : candidate_keys(lookup.path)) {
    // A candidate whose stream does not decompress is skipped like a missing
    // one, so a damaged entry can never answer in place of a later candidate.
    if (auto bytes = assets.get(key)) {
      lookup.asset = ServedAsset{std::move(key), std::move(*bytes)};
      break;
    }
  }
  return lookup;
}

}  // namespace zm
