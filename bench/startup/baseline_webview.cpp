// The smallest WebKitGTK program that does what the shell does at start: one
// window of the shell's size holding one web view that loads one https page.
// The startup benchmark runs it beside the shell, so that the shell's own
// cost at start (its configuration, extensions, bridge and settings) can be
// told apart from what the toolkit and the web engine cost anyway.
//
// Usage: startup_baseline_webview [--sandbox] [--software] CERT.pem URL
// CERT.pem is the local test site's certificate; it is accepted for the URL's
// host only, as the test build of the shell accepts it for the workspace host.
// --sandbox confines the web content as the shell does: the engine's
// bubblewrap sandbox and a process per site. --software draws without GL
// compositing, as the shell does where the GL renderer is a software one;
// with both, it is the floor for any program that makes the shell's choices.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

int fail(const char* what, const char* detail) {
  std::fprintf(stderr, "startup_baseline_webview: %s: %s\n", what, detail);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool sandbox = false;
  bool software = false;
  int next = 1;
  for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
    if (std::strcmp(argv[next], "--sandbox") == 0) sandbox = true;
    else if (std::strcmp(argv[next], "--software") == 0) software = true;
    else break;
  }
  if (argc - next != 2) {
    std::fprintf(stderr, "usage: %s [--sandbox] [--software] CERT.pem URL\n", argv[0]);
    return 2;
  }
  const char* cert_path = argv[next];
  const char* url = argv[next + 1];

  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) uri = g_uri_parse(url, G_URI_FLAGS_NONE, &error);
  if (!uri) return fail("bad URL", error->message);
  g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_file(cert_path, &error);
  if (!certificate) return fail("cannot read the certificate", error->message);

  gtk_init(&argc, &argv);

  // The default context, as a program that configures nothing would use,
  // or one confined as the shell's are; the allowance is keyed by host
  // alone, without the port. The context lives as long as the program.
  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) {
    context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "process-swap-on-cross-site-navigation-enabled", TRUE, nullptr));
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));

  // The window owns the view once it is added; the toplevel itself is owned
  // by GTK until it is destroyed, which ends the loop and the program.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
