#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zm {

// One file of the frontend as the build stored it: its key (the path below the
// frontend directory with one leading "/") and its complete brotli stream.
// Both views point into storage that outlives every EmbeddedAssets made from
// them; for the compiled-in set that is static data.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const uint8_t> compressed;
};

// The content-security-policy hashes recorded for one HTML asset.
struct PageCspHashes {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

// The raw tables a build produces; see EmbeddedAssets for the lookup over them.
struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> assets;
  std::span<const std::string_view> global_csp_hashes;
  std::span<const PageCspHashes> page_csp_hashes;
};

// A read-only set of compressed files with exact-match lookup. It holds views
// only, never decompressed bytes: every lookup decompresses afresh into a
// buffer owned by the caller, so one set can serve any number of threads at
// once without locking.
class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(EmbeddedAssetTable table);

  // The decompressed bytes stored under exactly this key (case-sensitive), or
  // nothing. A stream that does not decompress cleanly counts as missing.
  std::optional<std::vector<uint8_t>> get(std::string_view key) const;

  // Every stored key, in ascending byte order.
  std::vector<std::string_view> keys() const;

  std::span<const std::string_view> global_csp_hashes() const { return global_csp_hashes_; }
  // The hashes recorded for one HTML asset; empty when it has none.
  std::span<const std::string_view> page_csp_hashes(std::string_view key) const;

 private:
  std::vector<EmbeddedAsset> assets_;  // sorted by key for binary search
  std::span<const std::string_view> global_csp_hashes_;
  std::vector<PageCspHashes> page_csp_hashes_;  // sorted by key
};

// Decompresses one complete brotli stream; nothing when the stream is corrupt,
// truncated or followed by stray bytes.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream);

// The set compiled into this program from the frontend directory. Built on
// first use and immutable afterwards.
const EmbeddedAssets& embedded_assets();

namespace detail {
// Defined in the source that the build generates from the frontend directory.
EmbeddedAssetTable compiled_asset_table();
}  // namespace detail

}  // namespace zm
