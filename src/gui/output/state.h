// Shared state of the output panel's handlers.
#pragma once

#include <cstdint>

namespace output {

// Which export the panel was opened for: 0 "Rhoplus", 1 "Zonge" (the index
// of the Output menu's item).
extern std::int32_t output_kind;

// -1 while the rho+ window's Run All has been asked to stop; 0 otherwise.
extern std::int16_t rhoplus_stop_requested;

// Back to the values of a process that has not started up yet (tests).
void reset_output_panel_state();

}  // namespace output
