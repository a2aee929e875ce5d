// The floor under the command bridge: one web view, one script-message reply
// handler, nothing else. The page sends the same JSON text the shell's bridge
// carries for plugin:app|version and gets the same answer text back; the host
// parses the request and writes the answer like the shell does, so what is
// left between this and the shell is the bridge's own work (the relay
// through the isolated world, the access decision, the dispatch).
//
//   zelvo_bridge_raw_bench BENCH_JS
//
// BENCH_JS is the test app's bench.js, inlined so both sides are timed by the
// same code. Prints one JSON line of figures on standard output and exits 0;
// exits 1 when the page fails.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kHandler = "raw";

struct Run {
  GMainLoop* loop = nullptr;
  int status = 1;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* run = static_cast<Run*>(data);
  g_autofree char* text = jsc_value_to_string(value);
  nlohmann::json request = nlohmann::json::parse(text ? text : "", nullptr, false);
  if (request.is_object() && request.contains("figures")) {
    std::printf("%s\n", request["figures"].dump().c_str());
    std::fflush(stdout);
    run->status = 0;
    g_main_loop_quit(run->loop);
    return TRUE;
  }
  if (request.is_object() && request.contains("failed")) {
    std::fprintf(stderr, "page failed: %s\n", request["failed"].dump().c_str());
    g_main_loop_quit(run->loop);
    return TRUE;
  }
  nlohmann::json answer{{"id", request.is_object() ? request.value("id", nlohmann::json()) : nlohmann::json()},
                        {"ok", true},
                        {"value", "1.0.0"}};
  g_autoptr(JSCValue) result = jsc_value_new_string(jsc_value_get_context(value), answer.dump().c_str());
  webkit_script_message_reply_return_value(reply, result);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BENCH_JS\n", argv[0]);
    return 2;
  }
  g_autofree char* bench_js = nullptr;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(argv[1], &bench_js, nullptr, &error)) {
    std::fprintf(stderr, "%s\n", error->message);
    return 2;
  }

  Run run;
  run.loop = g_main_loop_new(nullptr, FALSE);
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::raw", G_CALLBACK(on_message), &run);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  // The page speaks the shell's invocation text, ids and all.
  const std::string page = std::string(R"(<!doctype html><html><head><meta charset="utf-8"><title>raw</title><script>)") +
                           bench_js + R"(</script><script>
'use strict';
const handler = window.webkit.messageHandlers.raw;
let nextId = 1;
const call = () => handler.postMessage(JSON.stringify({id: nextId++, cmd: 'plugin:app|version', args: {}}))
                       .then((answer) => JSON.parse(answer).value);
addEventListener('load', async () => {
  try {
    const value = await call();
    const figures = Object.assign({value}, await zmBridgeBench(call));
    handler.postMessage(JSON.stringify({figures}));
  } catch (error) {
    handler.postMessage(JSON.stringify({failed: String(error)}));
  }
});
</script></head><body>raw</body></html>)";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "https://raw.invalid/");

  g_main_loop_run(run.loop);
  gtk_widget_destroy(window);
  g_main_loop_unref(run.loop);
  return run.status;
}
