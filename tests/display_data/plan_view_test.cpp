// The plan map's transform: the window for a picture, zoom steps, where
// stations land, which are drawn, and which one a click picks.
#include "display_data/plan_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display_data/state.h"

using namespace display_data;

namespace {

// The window a load leaves for stations over 0..1000 by 0..1000.
PlanExtents loaded_square() {
    // Range and centre repeat what the four edges already say, so a changed edge has to be carried
    // into both.
    PlanExtents e;
    e.x_min = e.y_min = 0;
    e.x_max = e.y_max = 1000;
    e.x_range = e.y_range = 1000;
    e.x_centre = e.y_centre = 500;
    return e;
}

// The base extent is the loaded range plus a tenth, 1000 * 1.1 = 1100. Height decides the scale,
// 5400 / 1100 picture units per plan unit, and the width then follows from the picture's shape:
// 1100 * 7500 / 5400, about 1528. The centre stays at 500, so the edges move out evenly around it.
TEST(PlanView, FirstDrawingOfASquareWindowInTheDesignPicture) {
    PlanExtents e = loaded_square();
    int zoom = 3;  // wherever the bar was, a new base extent puts it back to 0
    ASSERT_TRUE(set_plan_view(e, 7500, 5400, zoom));
    EXPECT_EQ(zoom, 0);
    EXPECT_FLOAT_EQ(e.base_extent, 1100.0f);
    EXPECT_FLOAT_EQ(e.zoom_factor, 1.0f);
    EXPECT_DOUBLE_EQ(e.y_range, 1100.0);
    EXPECT_DOUBLE_EQ(e.y_scale, 5400.0 / 1100.0);
    EXPECT_DOUBLE_EQ(e.x_range, 1100.0 * 7500.0 / 5400.0);
    EXPECT_DOUBLE_EQ(e.x_scale, e.y_scale);  // one unit as long across as up
    EXPECT_DOUBLE_EQ(e.y_min, 500 - 550.0);
    EXPECT_DOUBLE_EQ(e.x_min, 500 - e.x_range / 2);

    // The window's centre lands in the picture's centre, Y growing down.
    const PicturePoint centre = plan_to_picture(e, 5400, 500, 500);
    EXPECT_NEAR(centre.x, 3750, 1e-9);
    EXPECT_NEAR(centre.y, 2700, 1e-9);
    const PicturePoint top_left = plan_to_picture(e, 5400, e.x_min, e.y_max);
    EXPECT_NEAR(top_left.x, 0, 1e-9);
    EXPECT_NEAR(top_left.y, 0, 1e-9);
    // The two conversions must undo each other, or a click would be looked up somewhere other than
    // where the station was drawn.
    const PicturePoint back = picture_to_plan(e, 5400, 1234, 4321);
    const PicturePoint again = plan_to_picture(e, 5400, back.x, back.y);
    EXPECT_NEAR(again.x, 1234, 1e-9);
    EXPECT_NEAR(again.y, 4321, 1e-9);
}

// Each step of the bar divides or multiplies the visible range by 1.585, so bar 1 shows about 694
// of the 1100 units. The centre must not drift while zooming.
TEST(PlanView, ZoomStepsFollowTheBarOnceTheBaseExtentIsSet) {
    struct Case {
        int bar;
        double y_range;
    };
    const Case cases[] = {{0, 1100},
                          {1, 1100 / 1.585},
                          {-1, 1100 * 1.585},
                          {5, 1100 * std::pow(1.585, -5)},
                          {-5, 1100 * std::pow(1.585, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        PlanExtents e = loaded_square();
        int zoom = 0;
        // This first call fixes the base extent and puts the bar to 0. The bar position under test
        // can only be set after it, as it would otherwise be overwritten.
        ASSERT_TRUE(set_plan_view(e, 7500, 5400, zoom));
        zoom = c.bar;
        ASSERT_TRUE(set_plan_view(e, 7500, 5400, zoom));
        EXPECT_EQ(zoom, c.bar);
        EXPECT_NEAR(e.y_range, c.y_range, c.y_range * 1e-6);
        EXPECT_DOUBLE_EQ(e.y_min + e.y_range / 2, 500.0);
    }
    // The factor multiplies the base extent, so zooming in makes it smaller. Five steps come to
    // almost exactly ten times, 1.585 to the fifth being about 10.003, hence the loose tolerances.
    EXPECT_NEAR(zoom_factor_for(5), 0.1, 1e-3);
    EXPECT_NEAR(zoom_factor_for(-5), 10.0, 1e-2);
}

TEST(PlanView, NothingToDrawWithoutAPictureOrAnExtent) {
    PlanExtents e = loaded_square();
    int zoom = 0;
    EXPECT_FALSE(set_plan_view(e, 0, 5400, zoom));
    EXPECT_FALSE(set_plan_view(e, 7500, 0, zoom));
    PlanExtents none;  // no base extent, no ranges
    // The picture size is valid here, so the refusal comes from the extents alone. The scale must
    // remain 0 and not become the result of a division by an empty range.
    EXPECT_FALSE(set_plan_view(none, 7500, 5400, zoom));
    EXPECT_EQ(none.y_scale, 0.0);
}

TEST(PlanView, OnlyStationsStrictlyInsideTheWindowAreDrawn) {
    // The view is not set first, so the window is still the loaded 0 to 1000 without its margin,
    // and stations on its edge count as outside.
    PlanExtents e = loaded_square();
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {{500, 500, true}, {0, 500, false},    {1000, 500, false},
                          {500, 0, false},  {500, 1000, false}, {0.001, 999.999, true},
                          {-1, -1, false},  {1e9, 500, false}};
    for (const Case& c : cases)
        EXPECT_EQ(inside_plan_window(e, c.x, c.y), c.inside) << c.x << "," << c.y;
}

// A positive value lowers the centre: 500 - 1 * 1000 / 10 = 400. Nothing holds the result within
// the old window, as ten steps lead to -500.
TEST(PlanView, APanStepMovesTheCentreByATenthOfTheRangePerStep) {
    const struct {
        double centre, range;
        int value;
        double moved;
    } cases[] = {{500, 1000, 1, 400}, {500, 1000, -1, 600}, {500, 1000, 10, -500},
                 {0, 2, -10, 2},      {7, 1000, 0, 7},      {-250, 300, 3, -340}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(panned_centre(c.centre, c.range, c.value), c.moved)
            << c.centre << " " << c.range << " " << c.value;
}

TEST(PlanView, AClickPicksTheNearestStation) {
    StationCache c;
    // Coordinates are indexed by column and then by row, both from 1, with entry 0 of each column
    // as filler. Rows are not sorted by position: row 3 lies between rows 1 and 2, so the search
    // cannot stop at the first increase in distance.
    c.station_count = 3;
    c.coordinates[1] = {0, 100, 300, 200};
    c.coordinates[2] = {0, 0, 0, 0};
    c.coordinates[3] = {0, 5000, 9000, 7000};
    c.coordinates[4] = {0, 50, 50, 50};
    struct Case {
        const char* what;
        int x_column, y_column;
        double x, y;
        int row;
    };
    // No distance limit applies, so a click far off the line still gives a row. At x = 250 rows 2
    // and 3 are both 50 away, and the lower row wins.
    const Case cases[] = {
        {"nearest", 1, 2, 290, 10, 2},
        {"halfway between two: the earlier row", 1, 2, 250, 0, 2},
        {"far from all: still the nearest", 1, 2, 50000, 0, 2},
        {"far on the other side", 1, 2, -40000, 0, 1},
        {"map columns, far off", 3, 4, 90000, 60, 2},
        {"map columns", 3, 4, 6900, 60, 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(nearest_station_row(c, k.x_column, k.y_column, k.x, k.y), k.row) << k.what;
    // Row 0 means no station, which is free for that use because rows count from 1.
    EXPECT_EQ(nearest_station_row(StationCache{}, 1, 2, 0, 0), 0);
}

}  // namespace
