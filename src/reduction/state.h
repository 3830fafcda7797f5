// Shared state of the data reduction.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace reduction {

// The frequency axis of the reference type the main window shows: ascending
// frequencies with a use flag each (1 = in use). Readers rely on `count`
// alone; while it is 0 the arrays keep what an earlier load left.
struct MasterFrequencyList {
    int32_t count = 0;
    std::vector<float> frequencies;
    std::vector<int32_t> use_flags;
};

extern MasterFrequencyList master_frequencies;

// Set when the frequency selection dialog saved changed use flags.
extern bool frequencies_changed;

// The reference type that the main window shows (the reference type of the
// displays' current selection, -1 for none). The displays install their
// reader here; until they do, the type at program start, 0.
extern std::function<int()> shown_reference_type;

// Forgets the survey that was open: its frequency list and a change the
// frequency dialog saved in it.
void reset_survey_frequencies();

// Back to the state at program start (for tests).
void reset_reduction_state();

}  // namespace reduction
