// The selection lists of the main window for the open survey.
#pragma once

namespace displays {

// Fills the reference-type (item data: the type), data-type, dipole-length
// (item data: the length) and line lists from the open survey, loads the
// station cache and the plan extents, and selects the first dipole length,
// the data type "ExHy" (else "EyHx", else the first), the first line, the
// first reference type and the coordinate choice. Selecting the reference
// type runs its Click handler, which makes the first station of the first
// line current and fills the graphs. The station scroll bar is set to 1
// with the number of stations of the first line as its maximum. Runs with
// busy_flag set and clears it; reports nothing (a survey without file
// headers leaves every list as it was and no station current).
//
// Opening a survey reaches it through display_site_map; an import run and
// a recalculation call it and then display_site_map.
void load_survey_lists();

}  // namespace displays
