#pragma once

#include "shell/description/context.h"
#include "shell/app/desktop_options.h"

namespace zm {

// This program's choices for the shell as a desktop app: the workspace site,
// the origin of the `main` window's address, is the one origin whose pages may
// show desktop notifications, and they carry the program's name and icon.
DesktopOptions desktop_choices(const Context& context);

}  // namespace zm
