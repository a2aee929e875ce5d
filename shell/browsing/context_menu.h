#pragma once

#include <webkit2/webkit2.h>

namespace zm {

// Takes out of the engine's context menu every entry that opens a new
// window (each would go around the link-click takeover) and, unless the
// developer tools are built in, "Inspect Element"; separators left at an
// end or doubled are dropped with them.
void trim_context_menu(WebKitContextMenu* menu, bool developer_tools);

}  // namespace zm
