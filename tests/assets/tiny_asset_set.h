#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_assets.h"

namespace zm::test {

inline std::vector<uint8_t> brotli_compress(std::string_view content, int window_bits = 22) {
  size_t size = BrotliEncoderMaxCompressedSize(content.size());
  if (size == 0) size = content.size() + 1024;
  std::vector<uint8_t> out(size);
  if (!BrotliEncoderCompress(11, window_bits, BROTLI_MODE_GENERIC, content.size(),
                             reinterpret_cast<const uint8_t*>(content.data()), &size, out.data())) {
    return {};
  }
  out.resize(size);
  return out;
}

inline std::string as_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct TinyEntry {
  std::string key;
  std::string content;
  // Store only the first half of the stream, as a damaged build would.
  bool corrupt = false;
};

// A small asset set made at test time, so cases can tell which candidate
// answered. It owns every byte the set's views point into.
class TinyAssetSet {
 public:
  explicit TinyAssetSet(std::vector<TinyEntry> entries) : entries_(std::move(entries)) {
    streams_.reserve(entries_.size());
    for (const TinyEntry& entry : entries_) {
      std::vector<uint8_t> stream = brotli_compress(entry.content);
      if (entry.corrupt) stream.resize(stream.size() / 2);
      streams_.push_back(std::move(stream));
    }
    for (size_t i = 0; i < entries_.size(); ++i) table_.push_back({entries_[i].key, streams_[i]});
    assets_.emplace(EmbeddedAssetTable{table_, {}, {}});
  }
  TinyAssetSet(const TinyAssetSet&) = delete;
  TinyAssetSet& operator=(const TinyAssetSet&) = delete;

  const EmbeddedAssets& assets() const { return *assets_; }

 private:
  std::vector<TinyEntry> entries_;
  std::vector<std::vector<uint8_t>> streams_;
  std::vector<EmbeddedAsset> table_;
  std::optional<EmbeddedAssets> assets_;
};

}  // namespace zm::test
