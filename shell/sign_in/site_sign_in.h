#pragma once

#include <webkit2/webkit2.h>

namespace zm {

// How a web view answers a site's (or a proxy's) request to sign in: a
// password the desktop's keyring holds is tried once before anyone is asked,
// and the engine's own dialog offers to remember a password only where there
// is a keyring to keep it. Belongs to the view and ends with it.
void attach_site_sign_in(WebKitWebView* view);

}  // namespace zm
