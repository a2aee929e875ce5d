/*
 * Fills a Context from the compiled-in configuration, package data, icons, assets and grant
 * tables, in that order, and stops at the first part that fails, returning an Error instead of a
 * half-filled context. Window addresses are checked and rewritten by parse_window_url on the way.
 * The certificate allowance stands apart: a compile-time switch decides whether there is one.
 */
#include "src/build_context.h"

#include <glib.h>

#include "assets/embedded_asset_source.h"
#include "config/app_config.h"
#include "config/default_window_icon.h"
#include "config/grants.h"
#include "config/package_info.h"
#include "base/try.h"
#ifdef ZELVO_HAVE_TEST_TRUSTED_CERT
#include "config/test_trusted_cert.h"
#endif

namespace zm {

namespace {

// Parses an absolute URL and keeps its normalised form.
Result<std::string> parse_window_url(const std::string& text) {
  g_autoptr(GError) error = nullptr;
  // Only an absolute URL parses; the flag keeps percent-escapes as written, so writing the URL
  // back does not decode them.
  g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) return Error{"invalid window URL '" + text + "': " + error->message};
  g_autofree gchar* normalised = g_uri_to_string(uri);
  return std::string(normalised);
}

}  // namespace

Result<Context> build_context() {
  Context context;
  context.config = make_app_config();
  // By reference: the normalised address replaces the configured one inside the context, where
  // desktop_choices later reads it.
  for (WindowDefinition& window : context.config.app.windows)
    window.url = ZM_TRY(parse_window_url(window.url));
  auto package = make_package_info(context.config.version);
  if (!package) return Error{"invalid version '" + context.config.version + "'"};
  context.package = std::move(*package);

  const RawIcon icon = default_window_icon();
  context.icon_rgba = {icon.rgba, icon.size};
  context.icon_width = icon.width;
  context.icon_height = icon.height;
  for (const EncodedIcon& size : window_icon_sizes()) context.icon_sizes_png.push_back(size.png);

  context.assets = &embedded_asset_source();
  auto grants = make_grant_tables();
  if (!grants) return Error{"access-control tables: " + grants.error().message};
  context.grants = std::move(grants.value());
  return context;
}

std::optional<CertificateAllowance> test_certificate_allowance() {
#ifdef ZELVO_HAVE_TEST_TRUSTED_CERT
  return CertificateAllowance{.pem = kTestTrustedCertPem, .host = workspace_host()};
#else
  return std::nullopt;
#endif
}

}  // namespace zm
