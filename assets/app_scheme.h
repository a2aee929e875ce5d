#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "assets/embedded_assets.h"

namespace zm {

// Serves `assets` on the app origin (app://localhost/...) to one web view.
//
// Call it on the main thread once per web view, right after creating the view
// and before it loads anything. It registers the "app" scheme as secure with
// the view's web context and, the first time it sees that context, installs
// the scheme handler there; later calls for views sharing the context only
// record their own window origin. A handler belongs to the context, so the set
// passed with the context's first view serves every view of that context.
//
// window_origin is what every response to this view carries as
// Access-Control-Allow-Origin (see window_origin_for). `assets` must outlive
// the web context; the compiled-in set (embedded_assets()) is static.
//
// Each request is answered off the main thread: the path is mapped and the
// asset decompressed on a task-pool worker, and the request is completed on
// the main loop at default idle priority.
void register_app_scheme(WebKitWebView* web_view, std::string window_origin, const EmbeddedAssets& assets);

}  // namespace zm
