// Shared state of the main window: the busy guard, the edit undo and the
// display choices the handlers and the displays read.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "display_data/undo_stack.h"

namespace main_window {

// -1 while the program itself is changing controls or running a long
// operation, 0 otherwise. A flag, not a counter: whoever clears it writes 0.
extern std::int16_t busy_flag;

// The edit undo (its bookkeeping lives with the display data, where the
// tests reach it without a window).
using display_data::SavedUseFlags;
using display_data::UndoEntry;
using display_data::UndoStack;
extern UndoStack undo_stack;

// 1: the displays leave masked points out.
extern std::int32_t hide_masked_data;

// The plan map's coordinate choice and the station-cache columns it uses.
struct PlanCoordinates {
    std::int32_t choice = 0;    // 0 local, 1 map
    std::int32_t x_column = 1;  // 1 local X, 3 map X
    std::int32_t y_column = 2;  // 2 local Y, 4 map Y
};
extern PlanCoordinates plan_coordinates;

// The last clicked cell of the repeats grid (or of the rho+ window's data
// grid): row 0 is the title row, column 0 the repeat numbers.
struct GridCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
};
extern GridCell grid_click_cell;

// Inverts the current station again in the rho+ inversion window. The
// editing commands call it after an edit while `rhoplus_window_open` is
// set; the rho+ window assigns it. Empty while there is none.
extern std::function<void()> reinvert_current_station;

// Back to the values of a process that has not started up yet (tests).
void reset_main_window_state();

}  // namespace main_window
