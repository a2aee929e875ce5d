/*
 * Adapts the asset responses to the AssetSource interface and provides one process-wide source
 * over the compiled-in set.
 */
#include "assets/embedded_asset_source.h"

#include <utility>

#include "assets/asset_request.h"
#include "assets/asset_response.h"

namespace zm {

std::string_view EmbeddedAssetSource::scheme() const { return kAppScheme; }

SchemeResponse EmbeddedAssetSource::respond(std::string_view uri, std::string_view window_origin) const {
  AssetResponse answer = respond_to_asset_request(uri, window_origin, assets_);
  SchemeResponse response;
  response.status = answer.status;
  // Copied before the headers are moved out below, because content_type() returns a view into that
  // map.
  response.content_type = std::string(answer.content_type());
  response.headers = std::move(answer.headers);
  response.body = std::move(answer.body);
  return response;
}

const AssetSource& embedded_asset_source() {
  static const EmbeddedAssetSource source(embedded_assets());
  return source;
}

}  // namespace zm
