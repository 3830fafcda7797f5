/*
 * Holds the shared coordinate-system state and gives numbered access to the list.
 */
#include "coordsys/state.h"

namespace coordsys {

std::vector<CoordSystem> coord_system_list;
int coord_system_count = 0;
int coord_system_capacity = 0;
CoordSystem current_coord_system;
CoordSystem survey_coord_system;
bool dialog_cancelled = false;

// A number outside the vector throws std::out_of_range, but the blank places between count and
// capacity do not.
CoordSystem& coord_system_entry(int n) { return coord_system_list.at(static_cast<size_t>(n - 1)); }

void reset_coordsys_state() {
    coord_system_list.clear();
    coord_system_count = 0;
    coord_system_capacity = 0;
    current_coord_system = CoordSystem{};
    survey_coord_system = CoordSystem{};
    dialog_cancelled = false;
}

}  // namespace coordsys
