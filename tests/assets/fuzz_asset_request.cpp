// Feeds arbitrary bytes as the request URI through the mapping and the
// response builder, against the compiled-in set and against a set without a
// fallback (so the error path is reached as well). The URI comes from the web
// process in the real program, so no input may crash, hang or read out of
// bounds, and the invariants below must hold for every input.

#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_response.h"
#include "assets/embedded_assets.h"
#include "assets/lossy_utf8.h"

namespace {

std::vector<uint8_t> compress(std::string_view text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<uint8_t> out(size);
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                        &size, out.data());
  out.resize(size);
  return out;
}

const zm::EmbeddedAssets& set_without_fallback() {
  static const std::vector<uint8_t> script = compress("let app = 1;");
  static const std::vector<uint8_t> page = compress("<p>guide</p>");
  static const std::vector<uint8_t> corrupt = [] {
    auto stream = compress("<p>damaged</p>");
    stream.resize(stream.size() / 2);
    return stream;
  }();
  static const zm::EmbeddedAsset entries[] = {
      {"/app.js", script}, {"/guide/index.html", page}, {"/index.html", corrupt}};
  static const zm::EmbeddedAssets assets(zm::EmbeddedAssetTable{entries, {}, {}});
  return assets;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view origin = "https://workspace.zelvo-meridan.example";

  const zm::AssetResponse served = zm::respond_to_asset_request(uri, origin, zm::embedded_assets());
  check(served.status == 200);
  check(served.headers.size() == 2);
  check(served.headers.at("Access-Control-Allow-Origin") == origin);

  const zm::AssetLookup lookup = zm::find_asset(uri, set_without_fallback());
  // The path may be empty: "app://localhost//" trims to "/", which loses its
  // one leading "/"; its candidates still end in the fallback key.
  check(zm::to_valid_utf8(lookup.path) == lookup.path);
  const zm::AssetResponse answer = zm::build_asset_response(lookup, origin);
  check(answer.headers.size() == 2);
  if (answer.status == 500) {
    check(answer.body == "asset not found: " + lookup.path);
    check(answer.content_type() == "text/plain");
  } else {
    check(answer.status == 200);
    check(lookup.asset.has_value() && lookup.asset->key != "/index.html");
  }
  return 0;
}
