#pragma once

#include "integration/window_state/geometry_bits.h"
#include "integration/window_state/geometry_record.h"
#include "integration/window_state/normal_geometry.h"
#include "integration/window_state/window_state_context.h"
#include "base/result.h"
#include "shell/window/window.h"

namespace zm {

// Applies the saved record of the window's label, or records the window's
// present state when there is none (or only the default record). The saved
// position is (x, y) also for a record saved maximized: it is the normal one. Holds the
// restore guard and then the store lock for the whole run, across window
// operations, so the caller must be the only thread that ever takes them (the
// main thread). The first failing window operation ends the restore; steps
// already done stay done.
Result<void> restore_window(WindowStateContext& context, Window& window, GeometryAspects aspects);

// Updates a record from the window's present state. A maximized, fullscreen
// or minimized window keeps its saved size and position, so that the record
// always holds the normal geometry to return to; a zero inner size is not
// recorded, nor is the position of a window whose position the program does
// not control. The first failing query ends the capture; fields already
// stored keep their new values. Never touches prev_x and prev_y. With the
// window's NormalGeometryRule, a position or size that only lags behind a
// state just left is not taken either.
Result<void> capture_window(Window& window, GeometryRecord& record, GeometryAspects aspects,
                            const NormalGeometryRule* rule = nullptr);

}  // namespace zm
