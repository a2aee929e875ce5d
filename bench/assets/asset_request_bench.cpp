// The app origin handler's own cost per request, without the engine: map the
// URI, decompress the served asset afresh and build the response, as each
// worker task does. Steps are also timed alone to show where the time goes.

#include <benchmark/benchmark.h>

#include <string>

#include "assets/asset_request.h"
#include "assets/asset_response.h"
#include "assets/embedded_assets.h"

namespace {

constexpr const char* kOrigin = "https://workspace.zelvo-meridan.example";

void BM_Respond(benchmark::State& state, const char* uri) {
  const zm::EmbeddedAssets& assets = zm::embedded_assets();
  size_t bytes = 0;
  for (auto _ : state) {
    zm::AssetResponse response = zm::respond_to_asset_request(uri, kOrigin, assets);
    bytes += response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}

// First candidate, last candidate, the .svg rule, and a long escaped path.
BENCHMARK_CAPTURE(BM_Respond, index, "app://localhost/index.html");
BENCHMARK_CAPTURE(BM_Respond, bare_origin, "app://localhost/");
BENCHMARK_CAPTURE(BM_Respond, unknown_path, "app://localhost/a/b.js?v=3#top");
BENCHMARK_CAPTURE(BM_Respond, missing_svg, "app://localhost/missing.svg");
BENCHMARK_CAPTURE(BM_Respond, escaped_path,
                  "app://localhost/%2Fdocs%20and%20notes/%E2%80%A6/%FF/caf%C3%A9/index.html?q=1");

void BM_DecompressPage(benchmark::State& state) {
  const zm::EmbeddedAssets& assets = zm::embedded_assets();
  for (auto _ : state) {
    auto bytes = assets.get("/index.html");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecompressPage);

void BM_DecodePath(benchmark::State& state) {
  const std::string uri = "app://localhost/%2Fdocs%20and%20notes/%E2%80%A6/%FF/caf%C3%A9/index.html?q=1";
  for (auto _ : state) {
    std::string path = zm::asset_path_from_uri(uri);
    benchmark::DoNotOptimize(path);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePath);

}  // namespace
