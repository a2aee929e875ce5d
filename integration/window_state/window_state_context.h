#pragma once

#include <map>
#include <string>
#include <utility>

#include "integration/window_state/geometry_store.h"
#include "integration/window_state/normal_geometry.h"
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
  // What the notifications of each tracked window have shown so far, by
  // label. Used only on the main thread and only while the store is locked;
  // a restore starts its window afresh.
  std::map<std::string, NormalGeometryRule> normal_geometry;

  // The rule of a label, or null when its window has reported nothing yet.
  const NormalGeometryRule* rule_of(const std::string& label) const {
    auto found = normal_geometry.find(label);
    return found == normal_geometry.end() ? nullptr : &found->second;
  }
};

}  // namespace zm
