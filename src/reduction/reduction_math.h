// The arithmetic of data reduction, on plain values with no database:
// averaging the repeat readings of one sample rate onto a frequency axis,
// merging the averaged soundings of several sample rates, and carrying a
// user's mask from a stored record over to a recalculated one.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "survey_db/reading_values.h"

namespace reduction {

using survey_db::fields_per_frequency;
using survey_db::ReadingValues;
inline constexpr float missing = survey_db::missing_value;

// Field numbers (1 to 20) within the fields of a frequency.
enum Field : int {
    fld_res = 1,        // apparent resistivity
    fld_phase = 2,      // phase, degrees
    fld_res_err = 3,    // resistivity error
    fld_phase_err = 4,  // phase error
    fld_res_all = 5,    // the same four taken without regard to the mask
    fld_phase_all = 6,
    fld_res_all_err = 7,
    fld_phase_all_err = 8,
    fld_first_other = 9,  // impedance and the further values, to 20
};
// Flag numbers: 1 resistivity, 2 phase.
enum Flag : int { flag_res = 1, flag_phase = 2 };

// A value is present when it lies above the missing marker; the merge and
// the displays call a slot empty below -1E30.
inline bool is_present(float v) { return v > missing; }
inline bool is_filled(float v) { return v > survey_db::present_threshold_displays; }

// ---- phases of several readings -----------------------------------------------
//
// Phases are stored from -90 up to (not including) 270 degrees: a phase
// below -90 is stored 360 higher. Two readings either side of that fold
// (-83.7 and -99.8, stored as 260.2) are 16 degrees apart, not 344, so
// wherever phases of several readings are combined they are taken as
// angles: each is brought by whole turns to within 180 degrees of the first
// phase taken, the mean and spread are worked from those values, and the
// mean is folded back into the stored range. Field 2 of "QP" readings
// (EM1DFM data) is no angle and is combined as it stands.

// Whether field 2 of readings of `data_type` is a phase angle (every data
// type but "QP").
bool phase_is_angle(const QString& data_type);

// `phase` brought by whole turns to within 180 degrees of `reference`.
double phase_near(double phase, double reference);

// `phase` folded into the stored range, -90 up to (not including) 270.
double fold_phase(double phase);

// The mean and population deviation of phases, taken in turn.
class PhaseSum {
  public:
    PhaseSum() = default;
    explicit PhaseSum(bool angles) : angles_(angles) {}
    void add(double phase);
    int count() const { return count_; }
    double mean() const;    // folded into the stored range for angles; 0 without phases
    double spread() const;  // 0 without phases

  private:
    bool angles_ = true;
    int count_ = 0;
    double first_ = 0.0;
    double sum_ = 0.0, sum_sq_ = 0.0;  // of the offsets from the first phase
};

// A reading of n frequencies with every field 0 and every flag 0.
ReadingValues empty_reading(int n);

// A raw repeat reading as the averaging sees it.
struct RepeatInput {
    const ReadingValues* values = nullptr;
    bool use_reading = true;
    bool use_resistivity = true;
    bool use_phase = true;
};

struct AverageResult {
    int used_readings = 0;  // readings with their use flag on
    ReadingValues values;   // frequencies of the axis that some used reading holds
                            // mask: 1 where at least one usable value went in
};

// Averages the used readings onto `axis` (ascending; frequencies matched by
// same_frequency). Fields 1-4: mean and population deviation of the usable
// values (missing where none); 5-8: the same over every present value of the
// used readings (0 where none); 9-20: means of the present values (0 where
// none). Phases (fields 2, 4, 6 and 8) are worked as angles (PhaseSum) when
// `phase_angles`. Sums are kept in double precision; the results are single.
AverageResult average_repeats(std::span<const float> axis, std::span<const RepeatInput> readings,
                              bool phase_angles);

// The averaged record of one sample rate as the merge sees it.
struct RateInput {
    const ReadingValues* values = nullptr;
    bool use_reading = true;
    bool use_resistivity = true;
    bool use_phase = true;
    float res_offset = 1.0f;  // a value not above 0 counts as 1
    float phase_offset = 0.0f;
};

// Merges the sample rates, given in ascending order of sample rate, into one
// sounding over the union of their frequencies. Resistivities are multiplied
// by each rate's offset and phases shifted by its phase offset, then averaged
// over the rates where they are usable (phases as angles, PhaseSum, when
// `phase_angles`); fields 3-20 come from the highest rate that holds the
// frequency. A rate switched off, or with both its resistivities and phases
// off, takes no part. The mask is 1 where the merged value is filled. Count
// 0 when no rate takes part.
ReadingValues merge_rates(std::span<const RateInput> rates, bool phase_angles);

// The mask for a recalculated record: where a frequency of `fresh` was held
// by the stored record, the stored flags (the user's choice); elsewhere the
// flags that came with `fresh`. Matched by frequency, never by position.
std::vector<int32_t> carry_mask(const ReadingValues& stored, const ReadingValues& fresh);

// Every field of every frequency set to the missing marker: the state of a
// reduced record whose inputs are all switched off.
void blank_values(ReadingValues& s);
// True for a record left in that state (and holding at least one frequency).
bool is_blanked(const ReadingValues& s);

}  // namespace reduction
