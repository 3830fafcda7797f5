// Create Inversion once its entries have passed: the walk along the current
// line in the main window and the writing of the run folder.
#pragma once

#include <functional>

#include "occam/occam_setup.h"

namespace occam {

// Makes the run folder, then makes each station of the main window's current
// line current in turn (the main window and the plan map follow it, with a
// pause of 200 ms and a yield to the window system after each view and after
// the rho+ fit), fits it with rho+ when the parameters ask for the rho+
// error, prepares its rows and converts them; then writes the run folder and
// tells the user how it went. For the length of the walk the rho+ options
// apply static shifts as the parameters say and the main window's handlers
// are held off, and the rho+ window's station bar is disabled and follows
// the walk. After the walk the rho+ inversion runs once more with its window
// output (when the stations were fitted or the window is open), so the
// window shows the last station's fit. On every way out (the end, a line
// with too little data, a failure) the apply-static option is taken back
// from the settings store, the bar is enabled and the handlers are let go.
// `pause` (ms) is the wait between steps; empty means no wait. Returns the
// report of the run folder (outcome Failed when the run ended in the walk).
OccamRunReport run_occam_setup(const OccamRunParameters& p, const std::function<void(int)>& pause);

// The pause between the steps of the walk, in milliseconds.
inline constexpr int occam_step_pause_ms = 200;

}  // namespace occam
