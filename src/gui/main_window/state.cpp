/*
 * Defines the single copy of the values that the main window's handlers share, and a reset that
 * returns them all to their starting values.
 */
#include "gui/main_window/state.h"

namespace main_window {

std::int16_t busy_flag = 0;
UndoStack undo_stack;
std::int32_t hide_masked_data = 0;
PlanCoordinates plan_coordinates;
std::function<void()> reinvert_current_station;
GridCell grid_click_cell;

void reset_main_window_state() {
    busy_flag = 0;
    undo_stack = UndoStack{};
    hide_masked_data = 0;
    plan_coordinates = PlanCoordinates{};
    reinvert_current_station = nullptr;
    grid_click_cell = GridCell{};
}

}  // namespace main_window
