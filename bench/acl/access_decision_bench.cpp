// The cost of one access decision, which the bridge pays on every invocation
// before dispatching it.

#include <cstdlib>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "config/grants.h"
#include "shell/bridge/access_decision.h"

namespace {

const zm::AccessControl& control() {
  static const zm::AccessControl built{[] {
    zm::Result<zm::GrantTables> tables = zm::make_grant_tables();
    if (!tables) std::abort();
    return std::move(tables).value();
  }()};
  return built;
}

void decide(benchmark::State& state, const std::string& command, const std::string& url,
            bool expect_allowed) {
  const zm::AccessControl& access = control();
  const std::string window = "main";
  for (auto _ : state) {
    // A local page holds its secret; a remote one has none to hold.
    const bool local_secret = url.starts_with("app:");
    zm::Decision decision = access.decide(command, window, window, url, url, local_secret);
    benchmark::DoNotOptimize(decision);
    if (std::holds_alternative<zm::Allowed>(decision) != expect_allowed) {
      state.SkipWithError("unexpected decision");
      break;
    }
  }
}

void BM_AllowedLocalTitle(benchmark::State& state) {
  decide(state, "plugin:window|title", "app://localhost/index.html", true);
}
BENCHMARK(BM_AllowedLocalTitle);

void BM_RefusedLocalSetTitle(benchmark::State& state) {
  decide(state, "plugin:window|set_title", "app://localhost/index.html", false);
}
BENCHMARK(BM_RefusedLocalSetTitle);

void BM_RefusedRemoteOpenUrl(benchmark::State& state) {
  decide(state, "plugin:opener|open_url", "https://workspace.zelvo-meridan.example/dashboard",
         false);
}
BENCHMARK(BM_RefusedRemoteOpenUrl);

void BM_SkippedChannelFetch(benchmark::State& state) {
  decide(state, std::string(zm::kChannelFetchCommand),
         "https://workspace.zelvo-meridan.example/dashboard", true);
}
BENCHMARK(BM_SkippedChannelFetch);

// The origin classification alone, the larger share of a checked decision.
void BM_ClassifyLocalUrl(benchmark::State& state) {
  const std::string url = "app://localhost/index.html";
  for (auto _ : state) benchmark::DoNotOptimize(zm::classify_page_url(url));
}
BENCHMARK(BM_ClassifyLocalUrl);

}  // namespace
