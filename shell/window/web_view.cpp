#include "shell/window/web_view.h"

#include <cmath>

#include <glib/gstdio.h>

#include "shell/app_origin/app_scheme.h"
#include "shell/window/side_buttons.h"
#include "shell/window/cookie_store.h"
#include "shell/window/storage_room.h"
#include "base/gobject_ptr.h"
#include "base/private_dir.h"
#include "base/try.h"
#include "base/user_dirs.h"

namespace zm {

namespace {

// The page's default text follows the desktop's text size (its font
// resolution, which a "large text" setting and GDK_DPI_SCALE raise), as the
// desktop's own controls do: 12 pt, and 10 pt for monospace, which are the
// engine's 16 and 13 px at 96 dpi. Text a page fixes in pixels stays as the
// page wants it.
// The engine's own point-to-pixel conversion assumes 96 dpi whatever the
// desktop says, so the toolkit's resolution is read here.
void size_default_text(WebKitSettings* settings) {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen && gdk_screen_get_resolution(screen) > 0 ? gdk_screen_get_resolution(screen) : 96.0;
  const auto pixels = [dpi](double points) { return guint32(std::lround(points * dpi / 72.0)); };
  webkit_settings_set_default_font_size(settings, pixels(12));
  webkit_settings_set_default_monospace_font_size(settings, pixels(10));
}

void follow_desktop_text_size(WebKitSettings* settings) {
  size_default_text(settings);
  // The user may change it while the window is open.
  if (GdkScreen* screen = gdk_screen_get_default())
    g_signal_connect_object(screen, "notify::resolution",
                            G_CALLBACK(+[](GdkScreen*, GParamSpec*, gpointer settings) {
                              size_default_text(WEBKIT_SETTINGS(settings));
                            }),
                            settings, GConnectFlags(0));
}

void apply_settings(WebKitWebView* view, const WindowDefinition& definition, RenderingPath rendering) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Set before the view is realised, so the engine never starts composited.
  // Pop-ups share these settings, and with them the path.
  if (rendering == RenderingPath::Software)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  follow_desktop_text_size(settings);
  webkit_settings_set_enable_javascript(settings, !definition.javascript_disabled);
  if (definition.user_agent) webkit_settings_set_user_agent(settings, definition.user_agent->c_str());
  if (definition.devtools) webkit_settings_set_enable_developer_extras(settings, *definition.devtools);
  // Input-method pre-edit text is left to the input method's own window
  // instead of being drawn into the page.
  if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view))
    webkit_input_method_context_set_enable_preedit(input, FALSE);
  if (definition.background_color) {
    const Rgba& c = *definition.background_color;
    GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
}

// The host without its port: the engine's certificate allowance is per host.
std::string host_without_port(std::string host) {
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
    host.resize(colon);
  return host;
}

// Every web context the shell makes runs its web content confined: in the
// engine's bubblewrap sandbox, which shows the process none of the user's
// files, and in a process of its own for each site a view navigates to, so a
// page of another site (a pop-up's identity provider, a link followed in
// place) never shares a process with the workspace. Both must be chosen
// before the context starts its first process; the GTK 3 API leaves them off.
GRef<WebKitWebContext> confined_context(WebKitWebsiteDataManager* manager) {
  GRef<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                   "process-swap-on-cross-site-navigation-enabled", TRUE, nullptr)));
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  return context;
}

Result<GRef<WebKitWebContext>> make_context(const std::optional<std::string>& data_dir,
                                             const WebViewOptions& options) {
  GRef<WebKitWebContext> context;
  if (data_dir) {
    // Before the context exists, so no engine process has the cookie files
    // open while an earlier version's are carried over.
    const CookieStoreChoice cookies = open_cookie_store(*data_dir);
    if (options.on_storage_trouble) {
      const StorageTrouble trouble = storage_trouble(cookies);
      if (trouble != StorageTrouble::NoTrouble) options.on_storage_trouble(trouble, *data_dir, cookies.detail);
    }
    GRef<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir->c_str(), "base-cache-directory", data_dir->c_str(),
        nullptr));
    context = confined_context(manager.get());
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.path.c_str(),
        cookies.storage == CookieStorage::Text ? WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT
                                               : WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  } else {
    context = confined_context(nullptr);
  }
  if (const CertificateAllowance* allowed_certificate = options.allowed_certificate) {
    // Test and demo builds only: the program hands over the generated
    // certificate of its local stand-in workspace site. Without one the
    // engine's own trust decides alone.
    g_autoptr(GError) error = nullptr;
    g_autoptr(GTlsCertificate) certificate =
        g_tls_certificate_new_from_pem(allowed_certificate->pem.c_str(), -1, &error);
    if (!certificate) return Error{std::string("test certificate: ") + error->message};
    webkit_web_context_allow_tls_certificate_for_host(
        context.get(), certificate, host_without_port(allowed_certificate->host).c_str());
  }
  return context;
}

}  // namespace

std::optional<std::string> web_view_data_dir(const std::string& identifier) {
  auto base = data_base_dir(UserDirsEnv::process());
  if (!base) return std::nullopt;
  return *base + "/" + identifier;
}

void add_page_scripts(WebKitUserContentManager* content, const std::vector<PageScript>& scripts) {
  for (const PageScript& page_script : scripts) {
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        page_script.source.c_str(),
        page_script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
}

Result<WebKitWebView*> create_web_view(const WindowDefinition& definition,
                                       const WebViewOptions& options) {
  std::optional<std::string> data_dir;
  if (definition.data_directory) data_dir = definition.data_directory;
  else data_dir = web_view_data_dir(options.identifier);
  // The cookies of the signed-in session live here: the engine creates its
  // files with the umask's modes, so only the directory keeps other
  // accounts out of them.
  if (data_dir) {
    if (auto made = make_private_dir(*data_dir); !made)
      return Error{"failed to create the web view data directory " + *data_dir + ": " + made.error().message};
  }

  auto context = ZM_TRY(make_context(data_dir, options));

  GRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // The bridge goes first: page scripts of the extensions may use it.
  if (options.bridge) install_bridge(content.get(), options.bridge);
  add_page_scripts(content.get(), options.page_scripts);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            context.get(), "user-content-manager",
                                            content.get(), nullptr));
  apply_settings(view, definition, options.rendering);
  if (options.bridge) hand_out_local_secrets(view);
  if (options.assets) register_app_scheme(view, *options.assets, options.origin_of);
  // The window that takes the view over handles its button events.
  install_side_button_relay(content.get());
  if (definition.drag_drop_enabled && options.on_file_drop) take_file_drops(view, options.on_file_drop);
  if (options.attach_desktop) options.attach_desktop(view, context.get());
  return view;
}

}  // namespace zm
