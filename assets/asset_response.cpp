/*
 * Turns a resolved lookup into a complete answer with status, headers and body.
 * respond_to_asset_request passes the result of find_asset to build_asset_response, which settles
 * the body first and then lets content_type_for label it, by the start of the body or by the
 * extension table. The tables are constant and the functions share no mutable state.
 */
#include "assets/asset_response.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assets/lossy_utf8.h"

namespace zm {

namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view media_type;
};

constexpr std::array kExtensionTypes{
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

// An unlisted extension and a missing one differ: "page.xyz" becomes text/html, "LICENSE"
// application/octet-stream.
constexpr std::string_view kUnknownExtensionType = "text/html";
constexpr std::string_view kNoExtensionType = "application/octet-stream";

// Upper case, so a signature compares against the body with only the body's
// letters folded.
constexpr std::array<std::string_view, 17> kHtmlSignatures{
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",    "<DIV",  "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR",    "<P",    "<!--",
};

bool is_html_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view upper_prefix) {
  // std::equal reads as many characters from text as the prefix has, so a shorter text must be
  // turned away first.
  if (text.size() < upper_prefix.size()) return false;
  return std::equal(upper_prefix.begin(), upper_prefix.end(), text.begin(),
                    [](char p, char t) { return p == ascii_upper(t); });
}

}  // namespace

// The view points into headers and lasts only while that entry stays unchanged; it is empty when
// the header is absent.
std::string_view AssetResponse::content_type() const {
  auto it = headers.find(kContentTypeHeader);
  return it == headers.end() ? std::string_view{} : std::string_view{it->second};
}

std::string_view media_type_for_path(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return kNoExtensionType;
  const std::string_view extension = path.substr(dot + 1);
  for (const ExtensionType& row : kExtensionTypes) {
    if (row.extension == extension) return row.media_type;
  }
  return kUnknownExtensionType;
}

bool looks_like_html(std::string_view body) {
  size_t start = 0;
  while (start < body.size() && is_html_whitespace(body[start])) ++start;
  body.remove_prefix(start);
  for (std::string_view signature : kHtmlSignatures) {
    // The strict ">" guarantees a byte after the signature to inspect. For "<body>", the entry
    // "<B" matches but is followed by "o", so the loop goes on until "<BODY" finds ">".
    if (body.size() > signature.size() && starts_with_ignoring_case(body, signature)) {
      const char next = body[signature.size()];
      if (next == ' ' || next == '>') return true;
    }
  }
  return false;
}

std::string_view content_type_for(std::string_view path, std::string_view body) {
  // Must precede the sniffing: an SVG that opens with "<!-- " would otherwise be labelled
  // text/html.
  if (path.ends_with(".svg")) return media_type_for_path(path);
  if (looks_like_html(body)) return "text/html";
  return media_type_for_path(path);
}

AssetResponse build_asset_response(AssetLookup lookup, std::string_view window_origin) {
  AssetResponse response;
  response.headers.emplace(kAllowOriginHeader, window_origin);

  // Reached only when the "/index.html" fallback, the last candidate key, also gave nothing.
  if (!lookup.asset) {
    response.status = 500;
    response.headers.emplace(kContentTypeHeader, "text/plain");
    response.body = "asset not found: " + lookup.path;
    return response;
  }

  ServedAsset& asset = *lookup.asset;
  std::string_view raw(reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size());
  response.status = 200;
  // The matched key decides, not the requested path: "settings" answered by "/settings.html" is
  // still made valid UTF-8, while other bodies keep their exact bytes.
  response.body = asset.key.ends_with(".html") ? to_valid_utf8(raw) : std::string(raw);
  // The requested path is used here, so "settings" has no extension and gets text/html only if its
  // body looks like HTML.
  response.headers.emplace(kContentTypeHeader, content_type_for(lookup.path, response.body));
  return response;
}

AssetResponse respond_to_asset_request(std::string_view uri, std::string_view window_origin,
                                       const EmbeddedAssets& assets) {
  return build_asset_response(find_asset(uri, assets), window_origin);
}

}  // namespace zm
