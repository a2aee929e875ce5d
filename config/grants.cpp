#include "config/grants.h"

#include "config/permission_catalog.h"

namespace zm {

// The program's one grant. Pages of the local app origin in window "main" may
// use the window shell's default command set; no remote page may call
// anything, so the workspace site reaches no host command. A change of what
// pages may do is a change of one line here.
Capability app_capability() {
  return Capability{
      .windows = {"main"},
      .webviews = {},
      .local = true,
      .remote_urls = {},
      .permissions = {"core:default"},
  };
}

Result<GrantTables> make_grant_tables() {
  const Capability capability = app_capability();
  return resolve_grants(make_permission_catalog(), std::span(&capability, 1));
}

}  // namespace zm
