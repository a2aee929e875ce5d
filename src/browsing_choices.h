#pragma once

#include "shell/browsing/browsing_options.h"

namespace zm {

// This program's choices for the shell's desktop-app behaviour: pages of the
// workspace site may open pop-up windows (sign-in with an identity provider,
// a view in a window of its own), at most eight at a time; the developer
// tools exist only in builds configured with ZELVO_DEVELOPER_TOOLS.
BrowsingOptions browsing_choices();

}  // namespace zm
