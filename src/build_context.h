#pragma once

#include "shell/context.h"
#include "shell/result.h"

namespace zm {

// Builds the whole compiled-in context in one pass. The window URLs and the
// version are constants; a failure to parse them is a build mistake and ends
// the start.
Result<Context> build_context();

}  // namespace zm
