#pragma once

#include "shell/bridge/permission_catalog_types.h"

namespace zm {

// Builds the catalog from the compiled-in tables. Called once at start; the
// result is read-only afterwards.
PermissionCatalog make_permission_catalog();

}  // namespace zm
