#pragma once

#include <memory>
#include <vector>

#include "integration/window_state/geometry_bits.h"
#include "integration/window_state/geometry_record.h"
#include "integration/window_state/store_location.h"
#include "integration/window_state/window_state_context.h"
#include "base/result.h"
#include "shell/window/window.h"

namespace zm {

// The records in the store file, or none: an unresolvable location, a
// missing or unreadable file and invalid content all start the run with an
// empty store, silently. Never creates, repairs or deletes the file; a bad
// file is simply overwritten by the next save.
GeometryRecords load_store(const StoreLocation& location);

// Captures every live window that has a record, then rewrites the whole file
// (records of windows not open in this run included). The store lock is held
// from the first capture to the end of the write, across window queries, so
// this must run on the main thread. The first failure ends the save; a capture
// failure means nothing is written, but records captured so far keep their new
// values in memory.
Result<void> save_store(WindowStateContext& context, const std::vector<std::shared_ptr<Window>>& live_windows,
                        GeometryAspects aspects);

}  // namespace zm
