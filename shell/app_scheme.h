#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/asset_source.h"

namespace zm {

// Serves `source` on its scheme (app://localhost/...) to one web view.
//
// Call it on the main thread once per web view, right after creating the view
// and before it loads anything. It registers the source's scheme as secure
// with the view's web context and, the first time it sees that context,
// installs the scheme handler there; later calls for views sharing the
// context only record their own window origin. A handler belongs to the
// context, so the source passed with the context's first view serves every
// view of that context.
//
// window_origin is what every response to this view carries as
// Access-Control-Allow-Origin (see window_origin_for). `source` must outlive
// the web context.
//
// Each request is answered off the main thread: the source answers on a
// task-pool worker, and the request is completed on the main loop at default
// idle priority.
void register_app_scheme(WebKitWebView* web_view, std::string window_origin, const AssetSource& source);

}  // namespace zm
