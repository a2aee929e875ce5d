#include "assets/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace zm {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

template <class T>
bool by_key(const T& a, const T& b) {
  return a.key < b.key;
}

}  // namespace

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<uint8_t> out;
  const uint8_t* next_in = stream.data();
  size_t available_in = stream.size();
  for (;;) {
    // Let the decoder hand out its own buffer and copy from it; this avoids
    // guessing an output size up front and never over-allocates.
    size_t available_out = 0;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    size_t chunk_size = 0;
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      const uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &chunk_size);
      out.insert(out.end(), chunk, chunk + chunk_size);
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the table was not written
        // by our generator; trust none of it.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input is already given
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

EmbeddedAssets::EmbeddedAssets(EmbeddedAssetTable table)
    : assets_(table.assets.begin(), table.assets.end()),
      global_csp_hashes_(table.global_csp_hashes),
      page_csp_hashes_(table.page_csp_hashes.begin(), table.page_csp_hashes.end()) {
  // The generator already writes sorted tables; sorting here as well keeps
  // hand-made tables (tests, tools) from silently breaking the binary search.
  std::stable_sort(assets_.begin(), assets_.end(), by_key<EmbeddedAsset>);
  std::stable_sort(page_csp_hashes_.begin(), page_csp_hashes_.end(), by_key<PageCspHashes>);
}

std::optional<std::vector<uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), key,
                             [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  if (it == assets_.end() || it->key != key) return std::nullopt;
  return brotli_decompress(it->compressed);
}

std::vector<std::string_view> EmbeddedAssets::keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(assets_.size());
  for (const EmbeddedAsset& asset : assets_) keys.push_back(asset.key);
  return keys;
}

std::span<const std::string_view> EmbeddedAssets::page_csp_hashes(std::string_view key) const {
  auto it = std::lower_bound(page_csp_hashes_.begin(), page_csp_hashes_.end(), key,
                             [](const PageCspHashes& page, std::string_view k) { return page.key < k; });
  if (it == page_csp_hashes_.end() || it->key != key) return {};
  return it->hashes;
}

const EmbeddedAssets& embedded_assets() {
  // A function-local static is initialised once even when the first lookups
  // race on worker threads; the object is never modified afterwards.
  static const EmbeddedAssets assets(detail::compiled_asset_table());
  return assets;
}

}  // namespace zm
