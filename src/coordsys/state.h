// Module state of the coordinate systems: the stored definitions known to
// the program, the Define Projection dialog's working copy and the open
// survey's definition.
#pragma once

#include <vector>

#include "qnd_projection/coord_system.h"

namespace coordsys {

using qnd::CoordSystem;

// The stored definitions, entries numbered 1 to coord_system_count (entry n
// at index n - 1), in ascending order of their upper-cased names. The vector
// always has room for coord_system_capacity entries.
extern std::vector<CoordSystem> coord_system_list;
extern int coord_system_count;
extern int coord_system_capacity;

// The Define Projection dialog's working copy: the definition to start from
// when it is shown, the chosen one after Done.
extern CoordSystem current_coord_system;
// The open survey's definition; a Local Grid, not valid, while no survey is
// open.
extern CoordSystem survey_coord_system;
// True when the Define Projection dialog was closed without Done.
extern bool dialog_cancelled;

// List entry n (1 to coord_system_count).
CoordSystem& coord_system_entry(int n);

// Everything above to its start-up value (for tests).
void reset_coordsys_state();

}  // namespace coordsys
