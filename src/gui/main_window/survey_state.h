// The main window's two states: no survey open and survey open.
#pragma once

namespace main_window {

// Brings the main window to its state with no survey open: hides what needs
// a survey, shows the opening picture and rebuilds the recent files (which
// rewrites the preferences file), empties the undo stack, closes the rho+
// inversion window, empties the rho+ exchange and forgets the station
// cache (the next plan map loads the lists again). Runs with busy_flag set.
void reset_survey_state();

// Closes the rho+ inversion window when it is open.
void close_rhoplus_window();

// Shows or hides what needs an open survey: Close Database, Save Database
// As, the Edit, Database, View Data, Select Frequencies and Output menus and
// the display area. Hiding also clears the site map and the six graphs and
// hides the raw-data panel and the output panel. New Database and Import
// stay shown and enabled.
void show_database_menus(bool visible);

}  // namespace main_window
