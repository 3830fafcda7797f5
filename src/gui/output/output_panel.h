// The output panel of the main window (`Frame_store`): the Output menu's
// "Rhoplus" and "Zonge" items lay it over the window; it takes the line, the
// reference type, the dipole length and the output folder (and for rho+ a
// sub-folder), and writes the files of the line.
#pragma once

namespace frame {
class Form_main;
}

namespace output {

// Connects the Output menu and the panel's buttons to the handlers below.
void connect_output_panel(frame::Form_main& form);

// Output > Rhoplus (0) or Zonge (1): with a survey open, fills the line and
// dipole lists (nothing chosen), shows the panel over the window and keeps
// the main window's handlers inactive until Done.
void menu_output_data_Click(int index);

// "Output Data": checks the choices (and for rho+ the rho+ options), writes
// the files and says "Data output completed" once every file was written.
void Command_output_data_Click();

// "Done": hides the panel; the main window's handlers work again.
void Command_done_output_Click();

// The two exports, reading the panel's controls. True when every file was
// written; false when the user cancelled, there was nothing to write or a
// failure was reported.
bool output_zonge();
bool output_rhoplus();

}  // namespace output
