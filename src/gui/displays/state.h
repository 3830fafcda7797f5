// Shared state of the displays' window side.
#pragma once

#include <functional>

namespace displays {

// Keeps the rho+ inversion window's station scroll bar on the current
// station: told the station's position within its line whenever the plan
// map is drawn while that window is open. The rho+ window installs it; empty
// while there is none.
extern std::function<void(int position)> rhoplus_station_position;

// Back to the state at program start (for tests).
void reset_displays_state();

}  // namespace displays
