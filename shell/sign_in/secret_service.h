#pragma once

namespace zm {

// Whether the desktop's secret service (the keyring the engine keeps saved
// passwords in) is on the session bus: its name owned, or one the bus can
// start. Watched from the first call on, without blocking: until the bus has
// answered, there is none. Main thread only.
bool secret_service_present();

}  // namespace zm
