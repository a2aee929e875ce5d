// A bare WebKitGTK window (one window, one web view, nothing of the shell)
// whose page takes the screen and whose view or window is then destroyed:
// the control for the shell's fullscreen close rules. The runner
// (run_fullscreen_close.py) clicks the page, which asks for fullscreen, and
// reads how this process ended: 0, or killed by a signal.
//
// Usage: bare_fullscreen_close [--software] PATH WHEN MS
//   PATH  view    the web view is destroyed, its window stays (a page's
//                 window.close(), the webview_close command)
//         window  the window is destroyed with its view (the window
//                 manager's close, the destroy command)
//         exit    the window is destroyed and the program ends at once
//   WHEN  entered MS after the engine's enter-fullscreen: during the
//                 transition for small MS
//         left    the page leaves fullscreen 300 ms after entering; MS after
//                 the engine's leave-fullscreen
// After the destruction the program goes on for 8 s (the crash was said to
// come "a while after"), then prints "survived" and ends with 0.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>page</title>
<style>html, body { margin: 0; height: 100%; background: #203040; }</style></head>
<body><script>
  addEventListener('click', function () {
    document.documentElement.requestFullscreen().then(function () {
      if (LEAVE) setTimeout(function () { document.exitFullscreen(); }, 300);
    });
  });
</script></body></html>)html";

struct Run {
  std::string path;
  bool after_leave = false;
  guint delay_ms = 0;
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
  bool done = false;
};

gboolean finish(gpointer) {
  std::puts("survived");
  std::fflush(stdout);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean destroy_now(gpointer data) {
  auto* run = static_cast<Run*>(data);
  std::printf("destroying %s\n", run->path.c_str());
  std::fflush(stdout);
  if (run->path == "view") {
    gtk_widget_destroy(run->view);
  } else {
    gtk_widget_destroy(run->window);
    if (run->path == "exit") {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
  }
  g_timeout_add(8000, finish, nullptr);
  return G_SOURCE_REMOVE;
}

void schedule(Run* run) {
  if (run->done) return;
  run->done = true;
  g_timeout_add(run->delay_ms, destroy_now, run);
}

}  // namespace

int main(int argc, char** argv) {
  bool software = false;
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--software") == 0) software = true, ++next;
  if (argc - next != 3) {
    std::fprintf(stderr, "usage: %s [--software] view|window|exit entered|left MS\n", argv[0]);
    return 2;
  }
  static Run run;
  run.path = argv[next];
  run.after_leave = std::strcmp(argv[next + 1], "left") == 0;
  run.delay_ms = guint(std::atoi(argv[next + 2]));

  gtk_init(&argc, &argv);
  run.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(run.window), 800, 600);
  run.view = webkit_web_view_new();
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(run.view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(run.view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean {
                     std::puts("entered");
                     std::fflush(stdout);
                     if (!run.after_leave) schedule(&run);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(run.view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean {
                     std::puts("left");
                     std::fflush(stdout);
                     if (run.after_leave) schedule(&run);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(run.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::puts("loaded");
                     std::fflush(stdout);
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(run.window), run.view);
  std::string page = kPage;
  page.replace(page.find("LEAVE"), 5, run.after_leave ? "true" : "false");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(run.view), page.c_str(), "https://bench.invalid/");
  gtk_widget_show_all(run.window);
  gtk_main();
  return 0;
}
