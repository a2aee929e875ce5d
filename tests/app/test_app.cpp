// zelvo-test-app: the shell exactly as the program assembles it (the opener
// and window-state extensions, the built-in command groups, the bridge and
// the local app origin), with three things swapped for tests:
//
//   - the frontend served on app://localhost is tests/app/dist, not ../dist;
//   - one window, whose label and first URL come from the environment;
//   - one capability, built at start from the environment and resolved
//     against the real permission catalog: windows matching "main", pages of
//     the local app origin only.
//
// Environment:
//   ZELVO_TEST_APP_LABEL        the window's label (default "main"); any other
//                               label is outside the capability's window
//                               pattern, so its pages are granted nothing.
//   ZELVO_TEST_APP_URL          the first page (default
//                               "app://localhost/probe.html"); any absolute URL.
//                               An https page's origin is granted desktop
//                               notifications, as the program grants the
//                               workspace's.
//   ZELVO_TEST_APP_STALL_PROBE  when set, a high-priority 10 ms timer on the
//                               main loop measures how late it fires and
//                               prints, once a second, a JSON line on
//                               standard output: {"ticks", "max_late_ms",
//                               "over_50ms"} since the start and
//                               "second_max_late_ms" of that second, and
//                               the main thread's CPU time between two
//                               ticks, "max_busy_ms" and
//                               "second_max_busy_ms" (bench/soak).
//   ZELVO_TEST_APP_FORGED_RELAY when set, every web view also gets a second
//                               relay in the bridge's world that stands for a
//                               compromised web process: it passes on what a
//                               page dispatches as "__zelvo_test_forged_request__"
//                               claiming the frame URL app://localhost/probe.html
//                               (with the local secret where its frame's own relay
//                               would find it, none elsewhere),
//                               and hands the answer back as
//                               "__zelvo_test_forged_response__".
//   ZELVO_TEST_APP_ZOOM_KEYS    when set, the window's zoomHotkeysEnabled is
//                               true: its zoom keys and Ctrl+scroll zoom.
//   ZELVO_TEST_APP_PERMISSIONS  comma-separated permission references, as in
//                               "opener:allow-open-url,opener:allow-default-urls"
//                               (default "core:default"); an unknown reference
//                               ends the start with the fatal report.
//
// Pages of tests/app/dist: probe.html (probe.js) runs invocations given in its
// query and reports them to the workspace test site; see probe.js for its
// query and its in-page API.

#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

#include <string>
#include <vector>

#include "assets/embedded_asset_source.h"
#include "base/fatal.h"
#include "config/grants.h"
#include "config/permission_catalog.h"
#include "integration/opener/opener_extension.h"
#include "integration/window_state/window_state_extension.h"
#include "shell/app/app_builder.h"
#include "shell/bridge/bridge_scripts.h"
#include "src/build_context.h"
#include "src/desktop_choices.h"

namespace zm::test_app {
// Generated from tests/app/dist by zelvo_embed_frontend.
EmbeddedAssetTable asset_table();
}  // namespace zm::test_app

namespace {

std::string setting(const char* name, const char* fallback) {
  const char* value = g_getenv(name);
  return value && *value ? value : fallback;
}

std::vector<std::string> split_references(const std::string& text) {
  std::vector<std::string> references;
  g_auto(GStrv) parts = g_strsplit(text.c_str(), ",", -1);
  for (char** part = parts; *part; ++part) {
    g_autofree char* trimmed = g_strstrip(g_strdup(*part));
    if (*trimmed) references.emplace_back(trimmed);
  }
  return references;
}

zm::Result<zm::Context> build_test_context() {
  auto context = zm::build_context();
  if (!context) return context.error();

  const std::string url = setting("ZELVO_TEST_APP_URL", "app://localhost/probe.html");
  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!parsed) return zm::Error{"ZELVO_TEST_APP_URL '" + url + "': " + error->message};
  g_autofree char* normalised = g_uri_to_string(parsed);

  auto& windows = context.value().config.app.windows;
  windows.resize(1);
  windows[0].label = setting("ZELVO_TEST_APP_LABEL", "main");
  windows[0].url = normalised;
  windows[0].zoom_hotkeys_enabled = g_getenv("ZELVO_TEST_APP_ZOOM_KEYS") != nullptr;

  static const zm::EmbeddedAssets assets(zm::test_app::asset_table());
  static const zm::EmbeddedAssetSource source(assets);
  context.value().assets = &source;

  zm::Capability capability{.windows = {"main"},
                            .local = true,
                            .permissions = split_references(setting("ZELVO_TEST_APP_PERMISSIONS", "core:default"))};
  auto grants = zm::resolve_grants(zm::make_permission_catalog(), std::span(&capability, 1));
  if (!grants) return zm::Error{"ZELVO_TEST_APP_PERMISSIONS: " + grants.error().message};
  context.value().grants = std::move(grants.value());
  return context;
}

// How late the main loop runs a timer that should fire every 10 ms: the
// longest time the main thread was held by anything else. Lateness also grows
// when a busy machine does not schedule the process, so the main thread's own
// CPU time between two ticks is reported beside it: the work that held the
// loop. The first tick only starts the clocks, so GTK's start is not counted.
gint64 thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return gint64(now.tv_sec) * G_USEC_PER_SEC + now.tv_nsec / 1000;
}

struct StallProbe {
  static constexpr gint64 kIntervalUs = 10'000;
  gint64 last_us = 0;
  gint64 last_print_us = 0;
  gint64 max_late_us = 0;
  gint64 second_max_late_us = 0;
  gint64 last_cpu_us = 0;
  gint64 max_busy_us = 0;
  gint64 second_max_busy_us = 0;
  guint64 ticks = 0;
  guint64 over_50ms = 0;

  static gboolean tick(gpointer data) {
    auto* probe = static_cast<StallProbe*>(data);
    const gint64 now = g_get_monotonic_time();
    const gint64 cpu = thread_cpu_us();
    if (probe->last_us == 0) {
      probe->last_us = probe->last_print_us = now;
      probe->last_cpu_us = cpu;
      return G_SOURCE_CONTINUE;
    }
    const gint64 busy = cpu - probe->last_cpu_us;
    probe->last_cpu_us = cpu;
    if (busy > probe->max_busy_us) probe->max_busy_us = busy;
    if (busy > probe->second_max_busy_us) probe->second_max_busy_us = busy;
    const gint64 late = now - probe->last_us - kIntervalUs;
    probe->last_us = now;
    ++probe->ticks;
    if (late > probe->max_late_us) probe->max_late_us = late;
    if (late > probe->second_max_late_us) probe->second_max_late_us = late;
    if (late > 50'000) ++probe->over_50ms;
    if (now - probe->last_print_us >= G_USEC_PER_SEC) {
      probe->last_print_us = now;
      g_print("{\"ticks\": %" G_GUINT64_FORMAT ", \"max_late_ms\": %.3f, \"second_max_late_ms\": %.3f, "
              "\"over_50ms\": %" G_GUINT64_FORMAT ", \"max_busy_ms\": %.3f, \"second_max_busy_ms\": %.3f}\n",
              probe->ticks, probe->max_late_us / 1000.0, probe->second_max_late_us / 1000.0, probe->over_50ms,
              probe->max_busy_us / 1000.0, probe->second_max_busy_us / 1000.0);
      fflush(stdout);
      probe->second_max_late_us = 0;
      probe->second_max_busy_us = 0;
    }
    return G_SOURCE_CONTINUE;
  }
};

// What a web process under an attacker's control could post: any frame URL
// it likes, with a document token of its own.
const std::string& forged_relay_script() {
  static const std::string script = std::string(R"js((() => {
  const handler = window.webkit.messageHandlers.)js") + zm::kBridgeHandler + R"js(;
  window.addEventListener('__zelvo_test_forged_request__', (event) => {
    // With the local secret wherever the real relay of this frame would
    // find it: the top document's, when that is reachable in this world.
    const post = (secret) =>
      handler.postMessage('app://localhost/probe.html\n' + 'f'.repeat(32) + '\n' + secret + '\n' + event.detail).then(
          (answer) => window.dispatchEvent(new CustomEvent('__zelvo_test_forged_response__', {detail: answer})));
    let ask;
    try { ask = window.top.__zelvoWithLocalSecret; } catch (_) { ask = undefined; }
    if (typeof ask === 'function') ask(post); else post('');
  });
})();)js";
  return script;
}

// Adds the forged relay to each content manager once, as its view starts
// its first load, before any document of it exists.
gboolean add_forged_relay(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (!content || g_object_get_data(G_OBJECT(content), "zelvo-test-forged-relay")) return TRUE;
  g_object_set_data(G_OBJECT(content), "zelvo-test-forged-relay", GINT_TO_POINTER(1));
  g_autoptr(WebKitUserScript) relay = webkit_user_script_new_for_world(
      forged_relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      zm::kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  return TRUE;
}

// Installs the forged relay's hook once the toolkit is up, before any web
// view exists.
class ForgedRelay final : public zm::Extension {
 public:
  std::string_view name() const override { return "forged-relay"; }
  zm::Result<void> setup(zm::AppHandle&) override {
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, add_forged_relay,
                               nullptr, nullptr);
    return zm::success();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (g_getenv("ZELVO_TEST_APP_STALL_PROBE")) {
    // The loop that GTK runs later is the default main context's; the probe
    // lives as long as the process.
    static StallProbe probe;
    g_timeout_add_full(G_PRIORITY_HIGH, StallProbe::kIntervalUs / 1000, StallProbe::tick, &probe, nullptr);
  }
  zm::AppBuilder builder(argc, argv);
  builder.extension(zm::make_opener_extension()).extension(zm::make_window_state_extension());
  if (g_getenv("ZELVO_TEST_APP_FORGED_RELAY")) builder.extension(std::make_unique<ForgedRelay>());
  if (auto allowance = zm::test_certificate_allowance()) builder.allow_certificate(std::move(*allowance));
  auto context = build_test_context();
  if (!context) zm::fatal("error while building the test app's context: " + context.error().message);
  // As the program does when its window shows the workspace: the window's
  // https origin may show desktop notifications. Only https origins can be
  // granted, so a window on the local app origin gets no grant.
  if (context.value().config.app.windows[0].url.starts_with("https://"))
    builder.desktop(zm::desktop_choices(context.value()));
  zm::Error error = std::move(builder).run(std::move(context.value()));
  zm::fatal("error while running the test app: " + error.message);
}
