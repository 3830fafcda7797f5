// Handlers of the Help menu's diagnostics, of the data reduction commands
// of the Database and Select Frequencies menus, of the rho+ options, of the
// Occam2D results and topography mask and of the Output menu (its
// panel's handlers are those of gui/output).
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

void connect_menu_handlers(frame::Form_main& form);

// Help > About Pelorin: the about box, modally.
void menu_about_Click();
// Help > Find File in Path: the Check File Path dialog, modally.
void menu_find_file_Click();
// Database > Recalculate > Merged Data; the station shown stays current
// (show_recalculated_records).
void menu_Recalculate_merged_Click();
// Select Frequencies.
void menu_thresholds_Click();
// Edit > Rhoplus inversion options: the rho+ options dialog, modally.
void menu_rhoplus_options_Click();
// Occam Utilities > Create Inversion: the Occam2D set-up of the current
// line (when it has three stations and two frequencies in use).
void menu_occam2d_create_Click();

// Occam Utilities > Occam2D Results: the results viewer of a run, beside
// the main window.
void menu_occam2d_Click();
// Import > "MT Data": empties the undo stack, closes the rho+ inversion
// window and shows the import dialog modally.
void menu_import_MT_Click();
// The Invert button: the rho+ inversion window on the current station,
// beside the main window.
void Command_invert_Click();
// Occam Utilities > Mask mesh using topo: the topography mask dialog,
// modally.
void menu_occam2d_topo_mask_Click();

}  // namespace main_window
