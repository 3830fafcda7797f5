/*
 * Computes the axis ranges and series styles of the profile, repeat and station graphs from values
 * already gathered in the graph data. Each resistivity, phase or frequency axis goes through one
 * path: pick a value range, apply the rule for its quantity, and fall back to a default range if
 * the result is no usable axis. Station positions have a fallback of their own. The style
 * functions number groups by slot for repeats and stations, and series by frequency for the
 * profile. The last two functions look up the master frequency list, with positions counted from
 * 1.
 */
#include "display_data/graph_limits.h"

#include <cmath>
#include <span>

#include "base/numeric_helpers.h"

namespace display_data {

namespace {

// What an axis shows when its values give no range of their own.
constexpr ValueRange kDefaultResistivity{1.0f, 1000.0f};
constexpr ValueRange kDefaultPhase{0.0f, 90.0f};
// The defaults pass through the same rules as real values, so the axis shown is wider: this one
// becomes 0.0009 to 11001.
constexpr ValueRange kDefaultFrequency{0.001f, 10000.0f};

// NaN and infinity fail the finite test. The 1e30 bound also turns away limits derived from the
// 1E32 start values of a range that was never filled.
bool usable(AxisLimits a) {
    return std::isfinite(a.min) && std::isfinite(a.max) && a.min < a.max &&
           std::fabs(a.min) < 1e30f && std::fabs(a.max) < 1e30f;
}

// The rules calculate in double and round to single once, at the end.
AxisLimits to_single(double lo, double hi) {
    return {static_cast<float>(lo), static_cast<float>(hi)};
}

// A range of 100 to 500 with factors 0.8 and 1.2 gives 80 to 601; a minimum of 0.5 puts the lower
// limit at 0. The added 1 keeps the axis open when the maximum is 0.
AxisLimits resistivity_rule(ValueRange r, double low, double high) {
    const double m = r.min, M = r.max;
    return to_single(m > 1.0 ? m * low : 0.0, M * high + 1.0);
}

// The factor changes with the sign so that the limit moves outward on either side of zero. With
// inner 0.9 and outer 1.1, a range of -10 to 50 gives -13 to 57, and a maximum of -10 gives -7.
AxisLimits phase_rule(ValueRange r, double inner, double outer) {
    const double m = r.min, M = r.max;
    return to_single(m >= 0.0 ? m * inner - 2.0 : m * outer - 2.0,
                     M >= 0.0 ? M * outer + 2.0 : M * inner + 2.0);
}

AxisLimits frequency_rule(ValueRange r) {
    return to_single(double(r.min) * 0.9, double(r.max) * 1.1 + 1.0);
}

// The rule on the range; on the default range when the values give none or
// the rule gives no usable axis.
template <class Rule>
AxisLimits defined(ValueRange r, ValueRange fallback, Rule rule) {
    // The result needs its own test, since a range with values can still fail. Resistivities of
    // -50 to -20 with 0.8 and 1.2 give 0 to -23, so the default range is used and gives 0 to 1201.
    if (!r.empty()) {
        const AxisLimits a = rule(r);
        if (usable(a)) return a;
    }
    return rule(fallback);
}

// The line's range when the fixed scale is asked for and the line has one,
// else the graph's own.
ValueRange chosen(bool fixed_scale, ValueRange line, ValueRange own) {
    // The result may still be empty when the graph has no values of its own; defined() then
    // supplies the default.
    return fixed_scale && !line.empty() ? line : own;
}

ValueRange profile_resistivity(const ProfileData& p) {
    return {p.resistivity_min, p.resistivity_max};
}
ValueRange profile_phase(const ProfileData& p) { return {p.phase_min, p.phase_max}; }

// Row 0 of the values holds the station positions at indices 1 to n, so it must have more than n
// entries. Stations from 100 to 500 with a dipole length of 50 give 75 to 525.
AxisLimits station_positions(const std::vector<std::vector<float>>& values, int n,
                             float dipole_length) {
    if (n < 1 || values.empty() || static_cast<int>(values[0].size()) <= n) return {-1.0f, 1.0f};
    const double half = double(dipole_length) / 2.0;
    AxisLimits a = to_single(values[0][1] - half, values[0][static_cast<size_t>(n)] + half);
    if (!usable(a)) {
        // One station with no dipole length (or positions out of order):
        // an axis one unit either side of the stations.
        const double lo = std::min(values[0][1], values[0][static_cast<size_t>(n)]);
        // Taking the smaller and larger end restores the order: one station at 100 without dipole
        // length gives 99 to 101, and a line running from 500 down to 100 gives 99 to 501 if the
        // first attempt failed.
        const double hi = std::max(values[0][1], values[0][static_cast<size_t>(n)]);
        a = to_single(lo - 1.0, hi + 1.0);
    }
    return a;
}

}  // namespace

AxisLimits resistivity_axis(ValueRange range, double low, double high) {
    return defined(range, kDefaultResistivity,
                   [&](ValueRange r) { return resistivity_rule(r, low, high); });
}

AxisLimits phase_axis(ValueRange range, double inner, double outer) {
    return defined(range, kDefaultPhase, [&](ValueRange r) { return phase_rule(r, inner, outer); });
}

AxisLimits frequency_axis(ValueRange range) {
    return defined(range, kDefaultFrequency, [](ValueRange r) { return frequency_rule(r); });
}

GraphLimits profile_resistivity_limits(const ProfileData& p, float dipole_length) {
    return {station_positions(p.resistivity_values, p.station_count, dipole_length),
            resistivity_axis(profile_resistivity(p), 0.8, 1.2)};
}

GraphLimits profile_phase_limits(const ProfileData& p, float dipole_length) {
    return {station_positions(p.phase_values, p.station_count, dipole_length),
            phase_axis(profile_phase(p), 0.9, 1.1)};
}

GraphLimits repeat_resistivity_limits(const RepeatGraphData& r, const ProfileData& p,
                                      bool fixed_scale) {
    return {frequency_axis({r.frequency_min, r.frequency_max}),
            resistivity_axis(
                chosen(fixed_scale, profile_resistivity(p), {r.resistivity_min, r.resistivity_max}),
                0.95, 1.05)};
}

GraphLimits repeat_phase_limits(const RepeatGraphData& r, const ProfileData& p, bool fixed_scale) {
    return {
        frequency_axis({r.frequency_min, r.frequency_max}),
        phase_axis(chosen(fixed_scale, profile_phase(p), {r.phase_min, r.phase_max}), 0.95, 1.05)};
}

GraphLimits station_resistivity_limits(const StationGraphData& s, const ProfileData& p,
                                       bool fixed_scale) {
    return {frequency_axis({s.frequency_min, s.frequency_max}),
            resistivity_axis(
                chosen(fixed_scale, profile_resistivity(p), {s.resistivity_min, s.resistivity_max}),
                0.8, 1.2)};
}

GraphLimits station_phase_limits(const StationGraphData& s, const ProfileData& p,
                                 bool fixed_scale) {
    // The factors depend on which range is really used, so the choice is made here instead of
    // through chosen(). A fixed scale without profile phases falls back to the station's own range
    // and its wider factors.
    const bool line_range = fixed_scale && !profile_phase(p).empty();
    const ValueRange r = line_range ? profile_phase(p) : ValueRange{s.phase_min, s.phase_max};
    return {frequency_axis({s.frequency_min, s.frequency_max}),
            line_range ? phase_axis(r, 0.95, 1.05) : phase_axis(r, 0.9, 1.1)};
}

// All frequencies share group 1 and differ by series number; the other graphs give each curve a
// group of its own.
std::vector<SeriesStyle> profile_series_styles(const ProfileData& p) {
    std::vector<SeriesStyle> styles;
    for (int f = 1; f <= p.frequency_count; ++f) styles.push_back({1, f, -1, 1});
    return styles;
}

std::vector<SeriesStyle> repeat_series_styles(const RepeatGraphData& r) {
    std::vector<SeriesStyle> styles;
    // With a single repeat, group 1 gets no style at all, yet the repeat stays in group 2, because
    // groups follow the slot numbers.
    if (r.repeat_count > 1) styles.push_back({1, 1, 0, 3});
    for (int i = 1; i <= r.repeat_count; ++i)
        styles.push_back({i + 1, 1, static_cast<long>(base::colour_for_index(i)), 1});
    return styles;
}

std::vector<SeriesStyle> station_series_styles(const StationGraphData& s, int current_row) {
    // Colours are packed with blue in the highest of three bytes: 255 x 65536 = 16711680, and
    // green adds 255 x 256 to make cyan.
    constexpr long kBlue = 16711680;  // red 0, green 0, blue 255
    constexpr long kCyan = 16776960;  // red 0, green 255, blue 255
    std::vector<SeriesStyle> styles;
    if (s.slot_count < 1) return styles;
    styles.push_back({1, 1, 0, 3});
    if (s.neighbour_count > 0) {
        // Entry k of neighbour_rows belongs to group k + 1, and the second condition stops at the
        // last slot filled. Neighbours and averages use the same group numbers, so this branch
        // returns before the averages are styled.
        for (int k = 1; k <= s.neighbour_count && k + 1 <= s.slot_count; ++k) {
            const int row = s.neighbour_rows[static_cast<size_t>(k)];
            styles.push_back({k + 1, 1, row < current_row ? kBlue : kCyan, 1});
        }
        return styles;
    }
    // Groups follow on from each other: with C = 2 and I = 1, computed averages take 2 and 3, the
    // imported one 4, further merged records 5 onwards. This order must match the one
    // resolve_station_click uses to name a series.
    const int C = s.computed_average_count, I = s.imported_average_count;
    for (int k = 1; k <= C; ++k)
        styles.push_back({1 + k, 1, static_cast<long>(base::colour_for_index(k)), 2});
    for (int k = 1; k <= I; ++k)
        styles.push_back({1 + C + k, 1, static_cast<long>(base::colour_for_index(k)), 1});
    for (int k = 1; k <= s.further_merged_count; ++k)
        styles.push_back({1 + C + I + k, 1, kCyan, 1});
    return styles;
}

// The binary search relies on the list being sorted. The count is capped at the entries present,
// and the index found, counted from 0, is returned as a position from 1.
int master_position(const reduction::MasterFrequencyList& master, float frequency) {
    const int n = std::min<int>(master.count, static_cast<int>(master.frequencies.size()));
    if (n < 1) return -1;
    int probe = -1;
    const int i =
        base::binary_search(std::span<const float>(master.frequencies.data(), n), frequency, probe);
    return i < 0 ? -1 : i + 1;
}

// The -1 of an unlisted frequency fails the range test, so a result of master_position can be
// passed in directly.
bool master_frequency_on(const reduction::MasterFrequencyList& master, int position) {
    const int n = std::min<int>(master.count, static_cast<int>(master.use_flags.size()));
    return position >= 1 && position <= n &&
           master.use_flags[static_cast<size_t>(position - 1)] == 1;
}

}  // namespace display_data
