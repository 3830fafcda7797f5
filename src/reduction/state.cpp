/*
 * Holds the reduction's global state and two resets, the full one building on the survey one.
 */
#include "reduction/state.h"

namespace reduction {

MasterFrequencyList master_frequencies;
bool frequencies_changed = false;
std::function<int()> shown_reference_type = [] { return 0; };

void reset_survey_frequencies() {
    master_frequencies = MasterFrequencyList{};
    frequencies_changed = false;
}

// Also drops any installed reader, so the displays must install theirs again afterwards.
void reset_reduction_state() {
    reset_survey_frequencies();
    shown_reference_type = [] { return 0; };
}

}  // namespace reduction
