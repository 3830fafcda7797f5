// The plan map's transform between survey coordinates and the picture (in
// twips, Y growing downwards): the window that the zoom bar and the window
// centre give, where a station is drawn, and which station a picture
// position picks.
#pragma once

#include "display_data/state.h"

namespace display_data {

// The zoom factor of a zoom-bar value: 1.585 to the power of minus the
// value, 1 at 0 (5 gives about a tenth of the base extent, -5 ten times it).
float zoom_factor_for(int zoom_bar_value);

// Sets the plan window for a picture of `width` by `height` twips. While the
// zoom factor is not above 0 (after a load or a change of coordinates), the
// base extent is set first (1.1 times the X range when the window is wider
// than the picture in proportion, else 1.1 times the Y range) and the
// zoom-bar value becomes 0. Then the window's height is the base extent
// times the zoom, its width follows the picture's proportion, both about
// the window centre, and the scales are twips per survey unit.
// Returns false, changing nothing, when the picture has no area or there
// is no extent to show: nothing can then be drawn.
bool set_plan_view(PlanExtents& extents, double width, double height, int& zoom_bar_value);

// A survey position in the picture, with the view set for a picture of
// `height` twips.
struct PicturePoint {
    double x = 0.0;
    double y = 0.0;
};
PicturePoint plan_to_picture(const PlanExtents& extents, double height, double x, double y);
// A picture position back in survey coordinates.
PicturePoint picture_to_plan(const PlanExtents& extents, double height, double px, double py);

// A pan bar's step: the window centre moved by a tenth of the range per
// step of the bar's value (-10 to 10) against the bar's direction.
double panned_centre(double centre, double range, int bar_value);

// Strictly inside the window: a station on its edge is not drawn.
bool inside_plan_window(const PlanExtents& extents, double x, double y);

// The station row nearest to (x, y), by straight-line distance over the
// coordinate columns given, however far: the first of equally near
// stations; 0 when there is no station.
int nearest_station_row(const StationCache& cache, int x_column, int y_column, double x, double y);

}  // namespace display_data
