#include "shell/sign_in/site_sign_in.h"

#include "shell/sign_in/secret_service.h"

namespace zm {
namespace {

// The engine proposes the password the keyring holds for the site, yet shows
// its dialog all the same: it is used once without asking. When the site
// refuses it, the engine asks again as a retry, and then the dialog asks.
bool use_saved_password(WebKitAuthenticationRequest* request) {
  WebKitCredential* saved = webkit_authentication_request_get_proposed_credential(request);
  const bool use = saved && webkit_credential_has_password(saved) && !webkit_authentication_request_is_retry(request);
  if (use) webkit_authentication_request_authenticate(request, saved);
  if (saved) webkit_credential_free(saved);
  if (use) return true;
  // Without a keyring a ticked "remember" would be lost without a word.
  if (!secret_service_present()) webkit_authentication_request_set_can_save_credentials(request, FALSE);
  return false;
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  switch (webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
      return FALSE;
    default:
      return use_saved_password(request);
  }
}

}  // namespace

void attach_site_sign_in(WebKitWebView* view) {
  // Asked now, so the answer is there before a site first asks.
  secret_service_present();
  g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), nullptr);
}

}  // namespace zm
