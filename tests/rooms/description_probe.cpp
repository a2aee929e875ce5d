// Built only by the rooms test: the window room may not see the
// application's description, which sits above it.
#include "shell/description/context.h"

int zelvo_room_probe() { return static_cast<int>(sizeof(zm::Context)); }
