// The station cache and the plan window from the stations' extents, the
// data type the lists start with and the kind of data a line shows.
#include <gtest/gtest.h>

#include "base/number_format.h"
#include "display_data/state.h"
#include "display_data/survey_lists.h"

using namespace display_data;
using survey_db::StationRow;

namespace {

// The minimum starts far above and the maximum far below any station used here, so the first
// station replaces both. With no station the minimum stays above the maximum, which the "no
// station" case below hands to the plan window.
PlanExtents fresh_extents() {
    PlanExtents e;
    e.local_x_min = e.local_y_min = e.map_x_min = e.map_y_min = 10000000.0;
    e.local_x_max = e.local_y_max = e.map_x_max = e.map_y_max = -10000000.0;
    return e;
}

// Map x and y are the local ones plus 1000 and 5000, so a value taken from the wrong pair shows at
// once: local (10, 200) has the map point (1010, 5200).
StationRow station(int id, const char* line, double s, double x, double y) {
    return {id, QString::fromLatin1(line), s, x, y, x + 1000.0, y + 5000.0, 12.0};
}

TEST(StationCache, LinesAreRunsOfOneTextAndTheTableEndsPastTheLastRow) {
    // 100N and 100S share the value 100: in station order they interleave,
    // and every change of text starts a line.
    const std::vector<StationRow> rows = {
        station(7, "100N", 10, 10, 100), station(3, "100S", 15, 15, -100),
        station(9, "100N", 20, 20, 100), station(4, "200N", 10, 10, 200),
        station(5, "200N", 20, 20, 200)};
    StationCache c;
    PlanExtents e = fresh_extents();
    build_station_cache(rows, c, e);
    ASSERT_EQ(c.station_count, 5);
    ASSERT_EQ(c.line_count, 4);
    const int first[6] = {0, 1, 2, 3, 4, 6};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(c.first_row(k), first[k]) << k;
    const int line_of[6] = {0, 1, 2, 3, 4, 4};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(c.line_of_row(n), line_of[n]) << n;
    // The count is the difference of two neighbouring first rows: 6 - 4 = 2. This is why the table
    // needs the extra entry after the last line.
    EXPECT_EQ(c.stations_on_line(4), 2);
    EXPECT_EQ(c.station_ids[2], 3);
    // The first index picks the value and the second the row: this is the map x of row 1, 10 +
    // 1000. Row 3 would give 1020.
    EXPECT_EQ(c.coordinates[3][1], 1010.0);
    EXPECT_EQ(c.coordinates[5][5], 12.0);
    // Six zeros for five stations, because the unused row 0 has its place here too.
    EXPECT_EQ(c.occam_column, std::vector<int>(6, 0));
    // Rows and lines outside the cache.
    EXPECT_EQ(c.first_row(0), 0);
    // Index 5 is still valid, as the end mark after four lines; 6 is the first index past it and
    // gives 0.
    EXPECT_EQ(c.first_row(6), 0);
    EXPECT_EQ(c.line_of_row(6), 0);
    EXPECT_EQ(c.stations_on_line(5), 0);

    EXPECT_EQ(e.local_x_min, 10.0);
    EXPECT_EQ(e.local_x_max, 20.0);
    // The lowest y comes from the single 100S station in the middle of the rows, so the extents
    // have to cover every row and not just the ends.
    EXPECT_EQ(e.local_y_min, -100.0);
    EXPECT_EQ(e.local_y_max, 200.0);
    EXPECT_EQ(e.map_y_max, 5200.0);
}

TEST(StationCache, OneLineEndsAtTheStationCountPlusOne) {
    StationCache c;
    PlanExtents e = fresh_extents();
    build_station_cache({station(1, "L7", 1, 0, 0), station(2, "L7", 2, 0, 0)}, c, e);
    EXPECT_EQ(c.line_count, 1);
    EXPECT_EQ(c.first_row(2), 3);
    EXPECT_EQ(c.stations_on_line(1), 2);
}

TEST(PlanWindow, ExtentsBecomeASquareWindow) {
    struct Case {
        const char* what;
        double x_min, x_max, y_min, y_max;  // stored local extents
        double want_x_min, want_x_max, want_y_min, want_y_max;
    };
    // The longer side sets the window and the shorter axis is widened about its own centre: 200
    // north is centred on 100, and half of 1000 either way gives -400 to 600. Where both extents
    // are zero the window reaches 1 to each side of the point, and inverted extents give the same
    // small window about the origin.
    const Case cases[] = {
        {"all stations at one point", 5, 5, 7, 7, 4, 6, 6, 8},
        {"1000 east and 200 north", 0, 1000, 0, 200, 0, 1000, -400, 600},
        {"taller than wide", 0, 100, 0, 300, -100, 200, 0, 300},
        {"no station", 10000000, -10000000, 10000000, -10000000, -1, 1, -1, 1},
        {"one axis shared", 3, 3, 0, 10, -2, 8, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The map extents stay inverted, so a window made from them by mistake would not match the
        // cases that have stations.
        PlanExtents e = fresh_extents();
        e.local_x_min = c.x_min;
        e.local_x_max = c.x_max;
        e.local_y_min = c.y_min;
        e.local_y_max = c.y_max;
        set_plan_window(e, 0);
        EXPECT_DOUBLE_EQ(e.x_min, c.want_x_min);
        EXPECT_DOUBLE_EQ(e.x_max, c.want_x_max);
        EXPECT_DOUBLE_EQ(e.y_min, c.want_y_min);
        EXPECT_DOUBLE_EQ(e.y_max, c.want_y_max);
        EXPECT_DOUBLE_EQ(e.x_range, e.y_range);
        EXPECT_DOUBLE_EQ(e.x_centre, (c.want_x_min + c.want_x_max) / 2);
    }
    // The map choice reads the map extents.
    PlanExtents e = fresh_extents();
    // These extents are square already, 200 by 200, and so come through unchanged. The local ones
    // are left inverted, so they cannot produce this result.
    e.map_x_min = 500;
    e.map_x_max = 700;
    e.map_y_min = 0;
    e.map_y_max = 200;
    set_plan_window(e, 1);
    EXPECT_EQ(e.x_min, 500.0);
    EXPECT_EQ(e.y_max, 200.0);
}

TEST(SurveyLists, DataTypeToSelect) {
    struct Case {
        QStringList types;
        int entry;
    };
    // Entries count from 0. The results follow one order of preference: ExHy wherever it stands in
    // the list, then EyHx, then simply the first entry. The last case has both, and ExHy wins
    // although it comes second.
    const Case cases[] = {
        {{"ExHx", "ExHy", "EyHx", "EyHy"}, 1},
        {{"ExHx", "EyHx", "EyHy"}, 1},
        {{"ExHx", "QP"}, 0},
        {{"QP", "exhy"}, 0},  // texts compared exactly
        {{"EyHx", "ExHy"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_data_type(c.types), c.entry) << c.types.join(",").toStdString();
}

// What the lists show of a line: the kind of merged data the line holds,
// the user's own choices kept while the line holds them.
TEST(SurveyLists, DataOfTheLineToShow) {
    // The order of these two lists decides between several kinds a line holds; the order in which
    // the line's own data are given does not.
    const QStringList types{"ExHx", "ExHy", "EyHx"};
    const std::vector<float> dipoles{1.0f, 50.0f, 100.0f};
    using Held = std::vector<LineData>;
    // In the second case 50 wins over 100 because the dipole list has it first, though the line
    // names 100 first. In the third, dipole 50 is held with both EyHx and ExHx, and ExHx stands
    // earlier in the types. In the fourth, the current dipole 100 is kept although 1 comes first
    // in the list.
    const struct {
        const char* name;
        Held held;
        LineData current;
        std::optional<LineData> shown;
    } cases[] = {
        {"the current kind is held", {{"ExHy", 1}, {"ExHy", 100}}, {"ExHy", 100}, {{"ExHy", 100}}},
        {"the first dipole of the list the line holds",
         {{"ExHy", 100}, {"ExHy", 50}},
         {"ExHy", 1},
         {{"ExHy", 50}}},
        {"another data type only when the current one has none",
         {{"EyHx", 50}, {"ExHx", 100}, {"ExHx", 50}},
         {"ExHy", 50},
         {{"ExHx", 50}}},
        {"the current dipole kept with another data type",
         {{"ExHx", 1}, {"ExHx", 100}},
         {"ExHy", 100},
         {{"ExHx", 100}}},
        {"a line without merged data", {}, {"ExHy", 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = choose_line_data(c.held, types, dipoles, c.current);
        // This has to stop the test on a mismatch, since the comparison below reads both values.
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (shown) {
            EXPECT_EQ(*shown, *c.shown);
        }
    }
    // What the status bar says when the graphs stay empty.
    EXPECT_EQ(empty_line_text("200N", "Remote Ref", {}, {"ExHy", 1}),
              "Line 200N holds no merged data of Remote Ref");
    // The line has ExHy data, only not for this dipole, so the text names the type and the dipole
    // instead of saying that the line is empty.
    EXPECT_EQ(empty_line_text("200N", "Not Remote Ref", {{"ExHy", 100}}, {"ExHy", 12.5f}),
              "Line 200N holds no merged ExHy data of dipole " + base::list_number_text(12.5f));
    EXPECT_TRUE(
        empty_line_text("200N", "Not Remote Ref", {{"ExHy", 100}}, {"ExHy", 100}).isEmpty());
}

TEST(SurveyLists, NumbersAsTheListsShowThem) {
    EXPECT_EQ(base::list_number_text(100.0f), "100");
    EXPECT_EQ(base::list_number_text(12.5f), "12.5");
    EXPECT_EQ(base::list_number_text(0.5f), "0.5");
    EXPECT_EQ(base::list_number_text(-0.25f), "-0.25");
    // As a double 0.1f is about 0.10000000149, so the text has to be limited to the digits a float
    // can carry.
    EXPECT_EQ(base::list_number_text(0.1f), "0.1");
}

}  // namespace
