// The main window's handlers that make a station current: the reference
// type list (which the list loading runs to show the first station) and a
// station picked on the plan map. (A point clicked on a profile graph is
// handled with the other graph events, graph_handlers.h.)
#pragma once

#include <QString>
#include <functional>

namespace frame {
class Form_main;
}

namespace main_window {

void connect_selection_handlers(frame::Form_main& form);

// Runs a handler; a failure inside it is shown (`failure` followed by its
// description), not let through, and the busy guard is cleared.
void run_handler(const std::function<void()>& handler,
                 const QString& failure = QStringLiteral("An error occurred: "));

// Data type and line lists (return while busy_flag is set): a new choice
// empties the undo stack, closes the rho+ window and shows the first
// station of the current line with everything rebuilt, of merged data the
// line holds (choose_data_of_line).
void Combo_data_type_Click();
void Combo_line_Click();
// A new dipole length: the undo stack and the rho+ window go, and the
// current station is shown again with readings of that length (the user's
// choice, also when the line holds none of it: the status bar says so).
void Combo_dipole_Click();

// After every stored record was calculated again: the frequency list is
// read again and the station shown stays current with its line, reference
// type, data type, dipole length and sample rate, every view drawn again
// from the stored records and the open rho+ window inverting it again. A
// station that showed merged data and holds none of that kind now gives
// way to the first station of its line; when the line holds none either,
// or no station was shown, the lists are loaded again and the first
// station of the survey shown.
void show_recalculated_records();

// Forgets which station is shown (its row, line and station, and its
// repeats), so that selecting a row next builds every display anew.
void forget_shown_station();

// Makes the data type and dipole length shown, and their lists, a kind of
// merged data that line `line_index` holds for the reference type shown:
// the current ones while the line holds them, else the first entries of the
// lists that it holds. A line without any leaves them as they are.
void choose_data_of_line(int line_index);
// A numeric sample rate other than the one shown loads and draws its repeats.
void Combo_scan_rate_Click();
// The station bar: the station at its position on the current line becomes
// current and the plan map is drawn again.
void HScroll_repeat_Change();
// Display options.
void Check_fixed_scale_Click();
void Check_hide_masked_data_Click();
// Multi Station, All and the side list: the current station shown again.
void reselect_current_station();
// A neighbour count of 0 or more shows the current station again.
void Text_multi_count_Change();

// The reference type list: when the chosen entry's type differs from the
// one shown (busy_flag is not looked at), empties the undo stack, closes
// the rho+ inversion window, shows that type (its frequency list loaded)
// and makes the first station of the current line current with everything
// rebuilt.
void Combo_reference_type_Click();

// The plan map: Local or Map coordinates (a new square window over all
// stations, zoom back to 1), the pan bars (a tenth of the range per step,
// the bar back at 0) and the scale bar (the map drawn at its zoom). All
// return while busy_flag is set.
void Combo_coords_Click();
void HScroll_x_centre_Change();
void VScroll_y_centre_Change();
void VScroll_scale_Change();

// The mouse over the plan map at (x, y) twips of the picture: its place in
// survey units, "0.0", in panels 2 (X) and 3 (Y) of the map's status bar;
// nothing before a map was drawn.
void Picture_site_map_MouseMove(int button, int shift, double x, double y);

// A mouse button on the plan map at (x, y) twips of the picture: the
// station nearest to that point, however far, is made current (on another
// line, of merged data that line holds) and the map drawn again; nothing
// when it is already current or no map has been drawn.
void Picture_site_map_MouseDown(int button, int shift, double x, double y);

}  // namespace main_window
