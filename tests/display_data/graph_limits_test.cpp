// Axis limits of the graphs, by the displays' rules and where the rules give
// no range of their own, and the series styles of the repeat and station
// graphs.
#include "display_data/graph_limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric_helpers.h"

using namespace display_data;

namespace {

// Checks axis limits and series styles against numbers worked out by hand. The axis functions take
// a plain value range plus two factors, while the profile and station functions take whole data
// structures and choose range and factors from them. Where the rules name no limits, this helper
// is the yardstick: both ends finite and the minimum strictly below the maximum. The style checks
// set only slot and group counts and expect a list with one entry per series, the list counted
// from 0 and its groups from 1.
bool visible(AxisLimits a) { return std::isfinite(a.min) && std::isfinite(a.max) && a.min < a.max; }

// The limits move outward by a factor and then by 2. Which factor applies depends on the sign: a
// negative minimum takes the outer one and a negative maximum the inner one, so -40 to -20 gives
// -40 * 1.1 - 2 = -46 and -20 * 0.9 + 2 = -16. With the factors fixed to one end each, a negative
// range would shrink into its own data.
TEST(GraphLimits, PhaseAxes) {
    struct Case {
        const char* what;
        ValueRange range;
        double inner, outer;
        float min, max;
    };
    const Case cases[] = {
        // Station graphs with their own range: 10 to 80 gives 7 and 90.
        {"station, own range", {10, 80}, 0.9, 1.1, 7.0f, 90.0f},
        // Repeat graphs: -10 to 80 gives -12.5 and 86.
        {"repeats, negative minimum", {-10, 80}, 0.95, 1.05, -12.5f, 86.0f},
        {"profile, both negative", {-40, -20}, 0.9, 1.1, -46.0f, -16.0f},
        {"profile, zero", {0, 0}, 0.9, 1.1, -2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisLimits a = phase_axis(c.range, c.inner, c.outer);
        EXPECT_FLOAT_EQ(a.min, c.min);
        EXPECT_FLOAT_EQ(a.max, c.max);
    }
}

TEST(GraphLimits, ResistivityAxes) {
    struct Case {
        const char* what;
        ValueRange range;
        double low, high;
        float min, max;
    };
    const Case cases[] = {
        {"above 1", {50, 500}, 0.8, 1.2, 40.0f, 601.0f},
        {"minimum 1 starts at 0", {1, 500}, 0.8, 1.2, 0.0f, 601.0f},
        {"minimum 0.5 starts at 0", {0.5f, 100}, 0.95, 1.05, 0.0f, 106.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisLimits a = resistivity_axis(c.range, c.low, c.high);
        EXPECT_FLOAT_EQ(a.min, c.min);
        EXPECT_FLOAT_EQ(a.max, c.max);
    }
}

// Only visibility is asserted for the three odd ranges, so the fallback limits may change as long
// as they stay finite and ordered. For -5 the resistivity rule alone would give -5 * 1.2 + 1 = -5
// as the upper limit, below an axis that starts at 0.
TEST(GraphLimits, RangesTheRulesLeaveOpenStayFiniteAndVisible) {
    const ValueRange none;                  // +1E32 .. -1E32: no value at all
    const ValueRange upside_down{10, -10};  // minimum above maximum
    const ValueRange negative{-5, -5};      // a negative resistivity: upper limit below 0
    for (const ValueRange r : {none, upside_down, negative}) {
        EXPECT_TRUE(visible(resistivity_axis(r, 0.8, 1.2)));
        EXPECT_TRUE(visible(phase_axis(r, 0.9, 1.1)));
        EXPECT_TRUE(visible(frequency_axis(r)));
    }
    // An empty profile's graphs still get a finite range.
    ProfileData p;
    p.station_count = 1;
    // Row 0 holds the station positions and column 0 is filler, so the single station lies at 250.
    // No value range is set, which leaves the y axis to the fallback.
    p.resistivity_values = {{0, 250}};
    p.phase_values = {{0, 250}};
    const GraphLimits one_station = profile_resistivity_limits(p, 0.0f);
    EXPECT_TRUE(visible(one_station.x));
    // A dipole length of 0 gives no width to work with, so the axis reaches 1 to either side of
    // the station.
    EXPECT_FLOAT_EQ(one_station.x.min, 249.0f);
    EXPECT_FLOAT_EQ(one_station.x.max, 251.0f);
    EXPECT_TRUE(visible(one_station.y));
    // With a dipole length the one station gets one dipole length around it.
    const GraphLimits dipole = profile_phase_limits(p, 50.0f);
    // The dipole length is the full width of the axis, half on each side: 250 - 25 and 250 + 25.
    EXPECT_FLOAT_EQ(dipole.x.min, 225.0f);
    EXPECT_FLOAT_EQ(dipole.x.max, 275.0f);
}

// The line and the station get clearly different ranges, so each expected limit shows which of the
// two was used.
TEST(GraphLimits, FixedScaleUsesTheLineUnlessTheLineHasNoValue) {
    ProfileData line;
    line.resistivity_min = 20;
    line.resistivity_max = 2000;
    line.phase_min = 10;
    line.phase_max = 80;
    StationGraphData station;
    station.frequency_min = 1;
    station.frequency_max = 100;
    station.resistivity_min = 100;
    station.resistivity_max = 200;
    station.phase_min = 40;
    station.phase_max = 50;

    EXPECT_FLOAT_EQ(station_resistivity_limits(station, line, true).y.min, 16.0f);
    EXPECT_FLOAT_EQ(station_resistivity_limits(station, line, false).y.min, 80.0f);
    // For phases the fixed scale changes the factor along with the range: 10 * 0.95 - 2 = 7.5 from
    // the line, 40 * 0.9 - 2 = 34 from the station. Resistivities keep 0.8 in both cases.
    EXPECT_FLOAT_EQ(station_phase_limits(station, line, true).y.min, 10 * 0.95f - 2);
    EXPECT_FLOAT_EQ(station_phase_limits(station, line, false).y.min, 40 * 0.9f - 2);
    // The x axis comes from the station's own frequencies even on the fixed scale: 1 * 0.9 = 0.9
    // and 100 * 1.1 + 1 = 111.
    const GraphLimits x = station_resistivity_limits(station, line, true);
    EXPECT_FLOAT_EQ(x.x.min, 0.9f);
    EXPECT_FLOAT_EQ(x.x.max, 111.0f);

    const ProfileData empty_line;
    // With no value on the line, the station's range returns together with its own factors, hence
    // 1.1 for the phase maximum.
    EXPECT_FLOAT_EQ(station_resistivity_limits(station, empty_line, true).y.min, 80.0f);
    EXPECT_FLOAT_EQ(station_phase_limits(station, empty_line, true).y.max, 50 * 1.1f + 2);
}

TEST(SeriesStyles, RepeatsTakeThePrincipalStyleFromTwoRepeatsOn) {
    RepeatGraphData r;
    r.repeat_count = 1;
    auto one = repeat_series_styles(r);
    ASSERT_EQ(one.size(), 1u);
    // A single repeat is styled as group 2, since group 1 is kept for the principal series that
    // appears from two repeats on.
    EXPECT_EQ(one[0].group, 2);
    EXPECT_EQ(one[0].colour, base::colour_for_index(1));
    r.repeat_count = 0;  // an average alone: the control's own style
    EXPECT_TRUE(repeat_series_styles(r).empty());
    r.repeat_count = 2;
    auto two = repeat_series_styles(r);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].group, 1);
    EXPECT_EQ(two[0].colour, 0);
    EXPECT_EQ(two[0].style, 3);
    EXPECT_EQ(two[2].group, 3);
    EXPECT_EQ(two[2].colour, base::colour_for_index(2));
}

// The slots run in a fixed order: the merged record, computed averages, imported averages, further
// merged records. The counts must add up to the slot count, here 1 + 2 + 1 + 2 = 6.
TEST(SeriesStyles, StationSlotsByKind) {
    StationGraphData s;
    s.slot_count = 6;
    s.computed_average_count = 2;
    s.imported_average_count = 1;
    s.further_merged_count = 2;
    const auto styles = station_series_styles(s, 10);
    struct Want {
        int group;
        long colour;
        int style;
    };
    // Colour ranks restart at 1 for the imported averages, so slots 2 and 4 share a colour and
    // only the style, 2 against 1, tells them apart.
    const Want want[] = {{1, 0, 3},
                         {2, base::colour_for_index(1), 2},
                         {3, base::colour_for_index(2), 2},
                         {4, base::colour_for_index(1), 1},  // imported: the rank's colour
                         {5, 16776960, 1},
                         {6, 16776960, 1}};
    ASSERT_EQ(styles.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(styles[i].group, want[i].group);
        EXPECT_EQ(styles[i].colour, want[i].colour) << i;
        EXPECT_EQ(styles[i].style, want[i].style) << i;
    }

    StationGraphData multi;
    multi.slot_count = 4;
    multi.neighbour_count = 3;
    // Entry 0 is filler for the current station's slot; the others are compared with the current
    // row 10.
    multi.neighbour_rows = {0, 8, 9, 11};
    const auto around = station_series_styles(multi, 10);
    ASSERT_EQ(around.size(), 4u);
    EXPECT_EQ(around[1].colour, 16711680);  // before the current row: blue
    EXPECT_EQ(around[2].colour, 16711680);
    EXPECT_EQ(around[3].colour, 16776960);  // after it: cyan
    EXPECT_TRUE(station_series_styles(StationGraphData{}, 1).empty());
}

}  // namespace
