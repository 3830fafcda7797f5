#include "gui/output/state.h"

namespace output {

std::int32_t output_kind = 0;
std::int16_t rhoplus_stop_requested = 0;
std::function<void()> show_occam_setup;

void reset_output_panel_state() {
    output_kind = 0;
    rhoplus_stop_requested = 0;
    show_occam_setup = nullptr;
}

}  // namespace output
