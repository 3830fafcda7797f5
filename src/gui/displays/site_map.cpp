/*
 * Draws the plan map in stages: it makes sure stations are loaded and one is current, fits the
 * plan window to the picture and the zoom bar, then plots the dots and moves the station scroll
 * bars. Loading and selecting change the shared cache and selection, so the row and coordinates
 * are read only after both.
 */
#include "gui/displays/site_map.h"

#include <QScrollBar>

#include "display_data/plan_view.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/state.h"
#include "gui/displays/survey_lists.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"
#include "output/state.h"
#include "outside/busy_pointer.h"
#include "outside/picture_box.h"

namespace displays {

namespace {

constexpr long kCurrentColour = 0xFF00FF;  // magenta
constexpr long kStationColour = 0;         // black

// The busy pointer for the drawing, back to normal however it ends.
struct BusyPointer {
    BusyPointer() { outside::set_busy_pointer(true); }
    ~BusyPointer() { outside::set_busy_pointer(false); }
};

}  // namespace

void display_site_map() {
    frame::Form_main* f = frame::main_form();
    if (!f || !f->Picture_site_map) return;
    outside::PictureBox& picture = *f->Picture_site_map;
    picture.Cls();

    auto& cache = display_data::station_cache;
    auto& sel = display_data::current_selection;
    if (cache.station_count == 0) {
        load_survey_lists();
        if (cache.station_count == 0) return;
    }
    if (sel.station_row <= 0) select_current_reading(cache.first_row(sel.line_index));

    BusyPointer busy;
    auto& e = display_data::plan_extents;
    const double width = picture.ScaleWidth(), height = picture.ScaleHeight();
    int zoom = f->VScroll_scale->value();
    // zoom goes in as the bar's value and may come back changed; the bar is then moved under
    // busy_flag, so that its handler can tell this from the user's move.
    if (!display_data::set_plan_view(e, width, height, zoom)) return;
    if (zoom != f->VScroll_scale->value()) {
        main_window::busy_flag = -1;
        f->VScroll_scale->setValue(zoom);
        main_window::busy_flag = 0;
    }

    const auto& coords = main_window::plan_coordinates;
    // Checked before the columns serve as indexes into the cache's coordinates.
    if (coords.x_column < 1 || coords.x_column > 5 || coords.y_column < 1 || coords.y_column > 5)
        return;
    const auto& xs = cache.coordinates[static_cast<size_t>(coords.x_column)];
    const auto& ys = cache.coordinates[static_cast<size_t>(coords.y_column)];
    const int row = sel.station_row;
    if (row > 0 && row <= cache.station_count) {
        picture.setDrawWidth(9);
        const auto at = display_data::plan_to_picture(e, height, xs[static_cast<size_t>(row)],
                                                      ys[static_cast<size_t>(row)]);
        picture.PSet(at.x, at.y, kCurrentColour);
        // Positions count from 1 within the line: if the line starts at row 11, row 13 gives 13 -
        // 11 + 1 = 3.
        const int position = row - cache.first_row(sel.line_index) + 1;
        main_window::busy_flag = -1;
        f->HScroll_repeat->setValue(position);
        main_window::busy_flag = 0;
        // The hook is tested too, because calling an empty std::function throws.
        if (output::rhoplus_window_open && rhoplus_station_position)
            rhoplus_station_position(position);
    }
    // Black dots come after the magenta one, so the current station shows as a black dot 3 wide
    // inside a magenta one 9 wide.
    picture.setDrawWidth(3);
    for (int r = 1; r <= cache.station_count; ++r) {
        const double x = xs[static_cast<size_t>(r)], y = ys[static_cast<size_t>(r)];
        if (!display_data::inside_plan_window(e, x, y)) continue;
        const auto at = display_data::plan_to_picture(e, height, x, y);
        picture.PSet(at.x, at.y, kStationColour);
    }
    picture.setDrawWidth(1);
}

}  // namespace displays
