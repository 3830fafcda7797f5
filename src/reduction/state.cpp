#include "reduction/state.h"

namespace reduction {

MasterFrequencyList master_frequencies;
bool frequencies_changed = false;

void reset_reduction_state() {
    master_frequencies = MasterFrequencyList{};
    frequencies_changed = false;
}

}  // namespace reduction
