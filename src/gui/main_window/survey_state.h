// The main window's two states: no survey open and survey open.
#pragma once

namespace main_window {

// Brings the main window to its state with no survey open: hides what needs
// a survey, shows the opening picture and rebuilds the recent files (which
// rewrites the preferences file), forgets everything shown or selected of
// the survey (the displays' records, the frequency list and the display
// controls, as at program start, so the next survey is shown from itself
// alone), empties the undo stack, closes the rho+ inversion window and
// empties the rho+ exchange. Runs with busy_flag set.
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
