#pragma once

#include <utility>

#include "integration/window_state/geometry_store.h"
#include "integration/window_state/restore_guard.h"
#include "integration/window_state/store_location.h"

namespace zm {

// Everything the geometry extension shares between its hooks and its command
// workers for one run. The location is filled in at setup, before any window
// or command can exist, and only read afterwards.
struct WindowStateContext {
  explicit WindowStateContext(StoreLocation where, GeometryRecords records = {})
      : location(std::move(where)), store(std::move(records)) {}

  StoreLocation location;
  GeometryStore store;
  RestoreGuard guard;
};

}  // namespace zm
