// Shared state of the displays' window side.
#pragma once

#include <QString>
#include <functional>

namespace displays {

// Keeps the rho+ inversion window's station scroll bar on the current
// station: told the station's position within its line whenever the plan
// map is drawn while that window is open. The rho+ window installs it; empty
// while there is none.
extern std::function<void(int position)> rhoplus_station_position;

// What the status bar was last told of a line that shows nothing; empty
// when the line shown has data.
extern QString empty_line_note;

// Forgets the survey shown, in one go: the displays' records, the master
// frequency list, the note above, and what the main window's display
// controls show (back to their values at program start; the graphs and the
// plan map are cleared by hiding the survey menus, which comes first).
// Runs while the caller holds busy_flag.
void forget_shown_survey();

// Back to the state at program start (for tests).
void reset_displays_state();

}  // namespace displays
