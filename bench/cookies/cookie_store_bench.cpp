// One confined window whose web view keeps its cookies in the engine's text
// or SQLite storage, and reports how long a page took to load and, when the
// page writes cookies, how long that took and what it cost the engine's
// network process, which does the writing.
//
// Usage: cookie_store_bench text|sqlite DATA_DIR CERT.pem URL
// Prints one JSON line on standard output and ends:
//   {"load_ms": ..., "write_ms": ..., "network_cpu_ms": ...}
// load_ms is from the start of main to the page's load; write_ms and
// network_cpu_ms run from the load to the page's title becoming "written"
// (the page sets it after its last cookie and one read of document.cookie,
// which the network process answers only after every earlier write). A page
// that writes nothing is reported at its load.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Run {
  gint64 start = g_get_monotonic_time();
  gint64 loaded = 0;
  double network_cpu_at_load = 0;
  bool writes = false;
};

// CPU time (user + system, ms) of this program's network process.
double network_cpu_ms() {
  const std::string self = std::to_string(getpid());
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  double total = 0;
  while (const gchar* name = g_dir_read_name(proc)) {
    g_autofree gchar* path = g_strdup_printf("/proc/%s/stat", name);
    g_autofree gchar* stat = nullptr;
    if (!g_file_get_contents(path, &stat, nullptr, nullptr)) continue;
    const char* close = std::strrchr(stat, ')');
    if (!close || !std::strstr(stat, "(WebKitNetworkP")) continue;
    g_auto(GStrv) fields = g_strsplit(close + 2, " ", 0);
    // After the name: state, ppid, ..., utime is the 12th, stime the 13th.
    if (g_strv_length(fields) < 13 || self != fields[1]) continue;
    total += (g_ascii_strtod(fields[11], nullptr) + g_ascii_strtod(fields[12], nullptr)) * 1000.0 /
             double(sysconf(_SC_CLK_TCK));
  }
  g_dir_close(proc);
  return total;
}

void finish(Run& run, double write_ms, double cpu_ms) {
  std::printf("{\"load_ms\": %.1f, \"write_ms\": %.1f, \"network_cpu_ms\": %.1f}\n",
              double(run.loaded - run.start) / 1000.0, write_ms, cpu_ms);
  std::fflush(stdout);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  if (argc != 5 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "sqlite") != 0)) {
    std::fprintf(stderr, "usage: %s text|sqlite DATA_DIR CERT.pem URL\n", argv[0]);
    return 2;
  }
  const bool text = std::strcmp(argv[1], "text") == 0;
  const char* data_dir = argv[2];
  const char* url = argv[4];
  run.writes = std::strstr(url, "#write") != nullptr;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_file(argv[3], &error);
  g_autoptr(GUri) uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
  if (!certificate || !uri) {
    std::fprintf(stderr, "cookie_store_bench: bad certificate or URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);

  // As the shell makes its context: confined, data and cache in one folder.
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", data_dir, nullptr);
  g_autoptr(WebKitWebContext) context = WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
      "process-swap-on-cross-site-navigation-enabled", TRUE, nullptr));
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_autofree gchar* cookies = g_build_filename(data_dir, text ? "cookies" : "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies,
      text ? WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT : WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, Run* run) {
                     if (event != WEBKIT_LOAD_FINISHED || run->loaded) return;
                     run->loaded = g_get_monotonic_time();
                     run->network_cpu_at_load = network_cpu_ms();
                     if (!run->writes) finish(*run, 0, 0);
                   }),
                   &run);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, Run* run) {
                     const char* title = webkit_web_view_get_title(view);
                     if (!run->loaded || !title || std::strcmp(title, "written") != 0) return;
                     finish(*run, double(g_get_monotonic_time() - run->loaded) / 1000.0,
                            network_cpu_ms() - run->network_cpu_at_load);
                   }),
                   &run);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
