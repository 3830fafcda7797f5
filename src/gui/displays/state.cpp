/*
 * Holds the hook and the note the displays share, and resets them for a closed survey or a fresh
 * start.
 */
#include "gui/displays/state.h"

#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "reduction/state.h"

namespace displays {

std::function<void(int position)> rhoplus_station_position;
QString empty_line_note;

// Leaves rhoplus_station_position installed, since it belongs to a window and not to the survey.
void forget_shown_survey() {
    display_data::reset_display_state();
    reduction::reset_survey_frequencies();
    empty_line_note.clear();
    if (frame::Form_main* f = frame::main_form()) f->blank_survey_controls();
}

void reset_displays_state() {
    rhoplus_station_position = nullptr;
    empty_line_note.clear();
}

}  // namespace displays
