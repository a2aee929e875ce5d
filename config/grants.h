#pragma once

#include "config/permission_catalog.h"
#include "shell/bridge/grant_tables.h"

namespace zm {

// The program's one capability.
Capability app_capability();

// The catalog and the program's capability, resolved. Called once at start.
Result<GrantTables> make_grant_tables();

}  // namespace zm
