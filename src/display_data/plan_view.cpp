/*
 * Computes the visible survey window and converts positions through it. set_plan_view has to
 * succeed first, because it fills the minimums and scales that the conversions and
 * inside_plan_window read from PlanExtents. A centre moved by panned_centre takes effect at the
 * next set_plan_view. nearest_station_row compares survey coordinates, so a picture position goes
 * through picture_to_plan before it.
 */
#include "display_data/plan_view.h"

#include <cmath>
#include <limits>

namespace display_data {

float zoom_factor_for(int zoom_bar_value) {
    if (zoom_bar_value == 0) return 1.0f;
    return static_cast<float>(std::pow(1.585, -static_cast<double>(zoom_bar_value)));
}

bool set_plan_view(PlanExtents& e, double width, double height, int& zoom_bar_value) {
    if (!(width >= 1.0 && height >= 1.0) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    // The base extent is taken before the ranges are overwritten below, and later calls reuse it,
    // so zoom steps do not pile up. Ranges of 3000 by 1000 in a picture of 6000 by 3000 compare 3
    // with 2 and give 3300.
    if (!(e.zoom_factor > 0.0f)) {
        if (e.y_range > 0 && e.x_range > 0) {
            const float window_ratio = static_cast<float>(e.x_range / e.y_range);
            const float picture_ratio = static_cast<float>(width / height);
            e.base_extent = static_cast<float>(
                1.1 * (window_ratio > picture_ratio ? e.x_range * 1.0 : e.y_range));
        }
        zoom_bar_value = 0;
    }
    if (!(e.base_extent > 0.0f) || !std::isfinite(e.base_extent)) return false;
    e.zoom_factor = zoom_factor_for(zoom_bar_value);
    e.y_range = static_cast<double>(e.base_extent) * e.zoom_factor;
    e.y_min = e.y_centre - e.y_range / 2;
    e.y_max = e.y_centre + e.y_range / 2;
    e.y_scale = height / e.y_range;
    // Derived from the Y range, so both scales come out equal, apart from rounding, and the map is
    // not stretched.
    e.x_range = e.y_range / height * width;
    e.x_min = e.x_centre - e.x_range / 2;
    e.x_max = e.x_centre + e.x_range / 2;
    e.x_scale = width / e.x_range;
    return true;
}

PicturePoint plan_to_picture(const PlanExtents& e, double height, double x, double y) {
    // Subtracting from the height turns Y over: y_min lands at the bottom edge and y_max at 0.
    return {(x - e.x_min) * e.x_scale, height - (y - e.y_min) * e.y_scale};
}

PicturePoint picture_to_plan(const PlanExtents& e, double height, double px, double py) {
    if (!(e.x_scale > 0) || !(e.y_scale > 0)) return {e.x_min, e.y_min};
    return {px / e.x_scale + e.x_min, (height - py) / e.y_scale + e.y_min};
}

bool inside_plan_window(const PlanExtents& e, double x, double y) {
    return e.x_min < x && x < e.x_max && e.y_min < y && y < e.y_max;
}

double panned_centre(double centre, double range, int bar_value) {
    // With centre 500, range 200 and bar value 3 the result is 440.
    return centre - (bar_value / 10.0) * range;
}

int nearest_station_row(const StationCache& c, int x_column, int y_column, double x, double y) {
    if (c.station_count < 1 || x_column < 1 || x_column > 5 || y_column < 1 || y_column > 5)
        return 0;
    const auto& xs = c.coordinates[static_cast<size_t>(x_column)];
    const auto& ys = c.coordinates[static_cast<size_t>(y_column)];
    // Any distance counts: a pick far outside the stations still takes the
    // nearest one.
    int best_row = 1;
    double best = std::numeric_limits<double>::infinity();
    for (int row = 1; row <= c.station_count; ++row) {
        const double dx = x - xs[static_cast<size_t>(row)];
        const double dy = y - ys[static_cast<size_t>(row)];
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            best_row = row;
        }
    }
    return best_row;
}

}  // namespace display_data
