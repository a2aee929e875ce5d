/*
 * Joins the configuration base, identifier and file name with slashes; base /b and identifier app
 * give /b/app/.window-state.json unless filename is changed.
 */
#include "integration/window_state/store_location.h"

#include "base/try.h"

namespace zm {

Result<std::string> StoreLocation::directory() const {
  auto base = config_base_dir(env);
  if (!base) return Error{"Couldn't resolve the configuration directory: no home directory is known"};
  return *base + "/" + identifier;
}

Result<std::string> StoreLocation::file_path() const {
  auto dir = ZM_TRY(directory());
  return dir + "/" + filename;
}

}  // namespace zm
