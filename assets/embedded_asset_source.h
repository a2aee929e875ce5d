#pragma once

#include "assets/embedded_assets.h"
#include "shell/app_origin/asset_source.h"

namespace zm {

// The frontend compiled into this program, served on the local app origin.
// It holds a view of an immutable set and caches nothing, so any number of
// workers may ask it at once.
class EmbeddedAssetSource final : public AssetSource {
 public:
  explicit EmbeddedAssetSource(const EmbeddedAssets& assets) : assets_(assets) {}

  std::string_view scheme() const override;
  SchemeResponse respond(std::string_view uri, std::string_view window_origin) const override;

 private:
  const EmbeddedAssets& assets_;
};

// The source over the compiled-in set (embedded_assets()); static.
const AssetSource& embedded_asset_source();

}  // namespace zm
