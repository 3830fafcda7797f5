// The arithmetic of data reduction, on plain values with no database:
// averaging the repeat readings of one sample rate onto a frequency axis,
// merging the averaged soundings of several sample rates, and carrying a
// user's mask from a stored record over to a recalculated one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace reduction {

inline constexpr int fields_per_frequency = 20;
inline constexpr float missing = -1.0e32f;

// Field positions (0-based) within the 20 fields of a frequency.
enum Field : int {
    fld_res = 0,         // apparent resistivity
    fld_phase = 1,       // phase, degrees
    fld_res_err = 2,     // resistivity error
    fld_phase_err = 3,   // phase error
    fld_res_all = 4,     // the same four taken without regard to the mask
    fld_phase_all = 5,
    fld_res_all_err = 6,
    fld_phase_all_err = 7,
    fld_first_other = 8,  // fields 9 to 20 of the documents: impedance and the rest
};

// A value is present when it lies above the missing marker; the merge and
// the displays call a slot empty below -1E30.
inline bool is_present(float v) { return v > missing; }
inline bool is_filled(float v) { return v > -1.0e30f; }

// One sounding: n ascending frequencies, 20 fields and two use flags
// (resistivity, phase; 1 = use) per frequency, frequency by frequency.
struct Sounding {
    std::vector<float> frequencies;
    std::vector<float> data;     // 20 * n
    std::vector<int32_t> mask;   // 2 * n

    int count() const { return static_cast<int>(frequencies.size()); }
    void resize(int n) {
        frequencies.assign(n, 0.0f);
        data.assign(static_cast<size_t>(n) * fields_per_frequency, 0.0f);
        mask.assign(static_cast<size_t>(n) * 2, 0);
    }
    float& field(int i, int k) { return data[static_cast<size_t>(i) * fields_per_frequency + k]; }
    float field(int i, int k) const {
        return data[static_cast<size_t>(i) * fields_per_frequency + k];
    }
    int32_t& flag(int i, int j) { return mask[static_cast<size_t>(i) * 2 + j]; }
    int32_t flag(int i, int j) const { return mask[static_cast<size_t>(i) * 2 + j]; }
};

// A raw repeat reading as the averaging sees it.
struct RepeatInput {
    const Sounding* values = nullptr;
    bool use_reading = true;
    bool use_resistivity = true;
    bool use_phase = true;
};

struct AverageResult {
    int used_readings = 0;  // readings with their use flag on
    Sounding values;        // frequencies of the axis that some used reading holds
                            // mask: 1 where at least one usable value went in
};

// Averages the used readings onto `axis` (ascending; frequencies matched by
// same_frequency). Fields 1-4: mean and population deviation of the usable
// values (missing where none); 5-8: the same over every present value of the
// used readings (0 where none); 9-20: means of the present values (0 where
// none). Sums are kept in double precision; the results are single.
AverageResult average_repeats(std::span<const float> axis, std::span<const RepeatInput> readings);

// The averaged record of one sample rate as the merge sees it.
struct RateInput {
    const Sounding* values = nullptr;
    bool use_reading = true;
    bool use_resistivity = true;
    bool use_phase = true;
    float res_offset = 1.0f;    // a value not above 0 counts as 1
    float phase_offset = 0.0f;
};

// Merges the sample rates, given in ascending order of sample rate, into one
// sounding over the union of their frequencies. Resistivities are multiplied
// by each rate's offset and phases shifted by its phase offset, then averaged
// over the rates where they are usable; fields 3-20 come from the highest
// rate that holds the frequency. A rate switched off, or with both its
// resistivities and phases off, takes no part. The mask is 1 where the merged
// value is filled. Count 0 when no rate takes part.
Sounding merge_rates(std::span<const RateInput> rates);

// The mask for a recalculated record: where a frequency of `fresh` was held
// by the stored record, the stored flags (the user's choice); elsewhere the
// flags that came with `fresh`. Matched by frequency, never by position.
std::vector<int32_t> carry_mask(const Sounding& stored, const Sounding& fresh);

// Every field of every frequency set to the missing marker: the state of a
// reduced record whose inputs are all switched off.
void blank_values(Sounding& s);
// True for a record left in that state (and holding at least one frequency).
bool is_blanked(const Sounding& s);

}  // namespace reduction
