// The one rule by which two frequencies count as the same frequency.
//
// Frequencies reach the survey from different files, programs and sample
// rates, and the same nominal frequency often differs in its last digits
// (8 Hz written as 8.00004 by one logger, 7.99998 by another). Everywhere a
// frequency is looked up in a list - the master list, the averaging of
// repeats, the merging of sample rates, the remapping of a user's mask - two
// frequencies within a relative 1e-5 of each other are one frequency.
#pragma once

#include <span>
#include <vector>

namespace reduction {

inline constexpr double frequency_tolerance = 1.0e-5;

// True when a and b lie within a relative 1e-5 of the larger of the two.
bool same_frequency(float a, float b);

// Position (0-based) of the entry of an ascending list that is the same
// frequency as f, the nearest one when two qualify; -1 when none does.
int find_frequency(std::span<const float> ascending, float f);

// Drops from an ascending list every entry that is the same frequency as the
// entry kept before it, so that each frequency appears once. Returns, for
// each input entry, the position of the kept entry it belongs to.
std::vector<int> collapse_frequencies(std::span<const float> ascending, std::vector<float>& kept);

}  // namespace reduction
