// Axis limits of the profile, repeat and station graphs, and the styles of
// their series.
//
// Every limit follows the displays' rules from the value ranges; where those
// rules leave the range undefined (no present value, a minimum above the
// maximum, one station with no dipole length, values that put the lower
// limit above the upper one) the axis still gets a finite range with its
// lower limit below its upper one, so the graph stays visible.
#pragma once

#include <vector>

#include "display_data/state.h"
#include "reduction/state.h"

namespace display_data {

// A range of present values; empty (no value) when the minimum is above the
// maximum, as the ranges start at +1E32 and -1E32.
struct ValueRange {
    float min = 1e32f;
    float max = -1e32f;
    bool empty() const { return !(min <= max) || min >= 1e31f || max <= -1e31f; }
};

struct AxisLimits {
    float min = 0.0f;
    float max = 0.0f;
};

struct GraphLimits {
    AxisLimits x;
    AxisLimits y;
};

// Resistivity axis: lower = m x low when m > 1, else 0; upper = M x high + 1.
AxisLimits resistivity_axis(ValueRange range, double low, double high);
// Phase axis: lower = m x inner - 2 when m >= 0, else m x outer - 2; upper =
// M x outer + 2 when M >= 0, else M x inner + 2.
AxisLimits phase_axis(ValueRange range, double inner, double outer);
// Frequency axis: lower = minimum x 0.9, upper = maximum x 1.1 + 1.
AxisLimits frequency_axis(ValueRange range);

// Profile graphs: X from the first station's position less half a dipole
// length to the last one's plus half; resistivity 0.8 / 1.2, phase 0.9 / 1.1.
GraphLimits profile_resistivity_limits(const ProfileData& profile, float dipole_length);
GraphLimits profile_phase_limits(const ProfileData& profile, float dipole_length);

// Repeat graphs: the Y range of the line's profile when `fixed_scale` (and
// the profile has values), else of the repeats; resistivity 0.95 / 1.05,
// phase 0.95 / 1.05.
GraphLimits repeat_resistivity_limits(const RepeatGraphData& repeats, const ProfileData& profile,
                                      bool fixed_scale);
GraphLimits repeat_phase_limits(const RepeatGraphData& repeats, const ProfileData& profile,
                                bool fixed_scale);

// Station graphs: resistivity 0.8 / 1.2; phase 0.95 / 1.05 with the line's
// range, 0.9 / 1.1 with the station's own.
GraphLimits station_resistivity_limits(const StationGraphData& station, const ProfileData& profile,
                                       bool fixed_scale);
GraphLimits station_phase_limits(const StationGraphData& station, const ProfileData& profile,
                                 bool fixed_scale);

// One SetSeriesStyle call: (group, series in group, colour, "", 0, 1, style).
struct SeriesStyle {
    int group = 1;
    int series = 1;
    long colour = -1;
    int style = 1;
};

// The profile: every frequency row in the control's own colours.
std::vector<SeriesStyle> profile_series_styles(const ProfileData& profile);
// The repeats: the average black and drawn as the principal curve from two
// repeats on; repeat i in colour_for_index(i).
std::vector<SeriesStyle> repeat_series_styles(const RepeatGraphData& repeats);
// The station: merged black (style 3), computed averages in their rank's
// colour (style 2), imported averages in the colour of the same rank
// (style 1), further merged records cyan; neighbours before the current
// station blue, after it cyan.
std::vector<SeriesStyle> station_series_styles(const StationGraphData& station,
                                               int current_station_row);

// The position of a frequency in the master list (1 .. count), found by
// exact equality; -1 when it is not listed.
int master_position(const reduction::MasterFrequencyList& master, float frequency);
// The master use flag of a position: true only for a listed position whose
// flag is 1.
bool master_frequency_on(const reduction::MasterFrequencyList& master, int position);

}  // namespace display_data
