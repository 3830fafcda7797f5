#include "gui/displays/state.h"

namespace displays {

std::function<void(int position)> rhoplus_station_position;

void reset_displays_state() { rhoplus_station_position = nullptr; }

}  // namespace displays
