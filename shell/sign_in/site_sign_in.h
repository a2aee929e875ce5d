#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zm {

// How a web view answers a site's (or a proxy's) request to sign in: a
// password the desktop's keyring holds is tried once before anyone is asked,
// and the engine's own dialog offers to remember a password only where there
// is a keyring to keep it. Belongs to the view and ends with it.
void attach_site_sign_in(WebKitWebView* view);

// Whether the user, asked for a certificate by the site at `address` in
// this run, gave none the last time: the secure connection that then fails
// is the site's refusal, which the error page explains as such.
bool certificate_declined_for(const std::string& address);

// Forgets the certificate kept for the site at `address`, if there is one,
// and says whether there was: a secure connection to it that failed may
// have been its refusal of that certificate, and trying again must let the
// user choose another instead of showing the same one again.
bool forget_certificate_for(const std::string& address);

}  // namespace zm
