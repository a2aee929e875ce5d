#pragma once

#include <optional>

#include "base/result.h"
#include "shell/description/context.h"

namespace zm {

// Builds the whole compiled-in context in one pass. The window URLs and the
// version are constants; a failure to parse them is a build mistake and ends
// the start.
Result<Context> build_context();

// The generated certificate of the local stand-in workspace site, for the
// workspace host, in test and demo builds; nothing in a release build, which
// has no such code path.
std::optional<CertificateAllowance> test_certificate_allowance();

}  // namespace zm
