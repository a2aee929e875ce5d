#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/app_origin/asset_source.h"

namespace zm {

// The origin the window of a web view answers for, as the engine names the
// view: what every response of the app origin to it carries as
// Access-Control-Allow-Origin (see window_origin_for). "null" when the view
// belongs to no window the shell knows.
using OriginOf = std::function<std::string(WebKitWebView*)>;

// Serves `source` on its scheme (app://localhost/...) to one web view.
//
// Call it on the main thread once per web view, right after creating the view
// and before it loads anything. It registers the source's scheme as secure
// with the view's web context and, the first time it sees that context,
// installs the scheme handler there. A handler belongs to the context, so the
// source and origin lookup passed with the context's first view serve every
// view of that context; `source` must outlive the web context.
//
// Each request is answered off the main thread: the origin is looked up on
// the main thread, the source answers on a task-pool worker, and the request
// is completed on the main loop at default idle priority.
void register_app_scheme(WebKitWebView* web_view, const AssetSource& source, OriginOf origin_of);

}  // namespace zm
