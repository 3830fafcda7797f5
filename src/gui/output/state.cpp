/*
 * Holds the output panel's shared state, with its values at start-up.
 */
#include "gui/output/state.h"

namespace output {

std::int32_t output_kind = 0;
std::int16_t rhoplus_stop_requested = 0;

void reset_output_panel_state() {
    output_kind = 0;
    rhoplus_stop_requested = 0;
}

}  // namespace output
