// The main window's plan map of the open survey.
#pragma once

namespace displays {

// Clears and draws the plan map in the picture Picture_site_map: every
// station strictly inside the plan window as a black dot, the current
// station as a larger magenta dot wherever it lies, in the coordinates the
// plan choice names. Loads the lists first when the station cache is empty
// (a survey without stations leaves the picture blank) and makes the first
// station of the current line current when none is. The window follows the
// zoom bar and the window centre; after a load or a change of coordinates
// it is fitted to the stations again and the zoom bar set to 0. The station
// scroll bars of the main window and, while it is open, of the rho+
// inversion window are set to the current station's position within its
// line. Reports nothing.
void display_site_map();

}  // namespace displays
