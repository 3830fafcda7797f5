// Making a station current, and bringing the displays up to date after an
// edit of its readings.
#pragma once

namespace displays {

// Makes station row `row` of the station cache current and brings every
// view in line with it: the line list and the profiles when the line
// changes, the station text, the merged record's use boxes, the
// static-shift text, the station marker on the profiles and the station
// graphs when the station changes, and the repeat graphs whenever their
// repeat count is 0. Nothing happens for the current row, a row outside the
// cache or a survey without stations. A caller that wants everything
// rebuilt sets the selection's station row to -1, its station to
// no_station_value, its line text to empty and the repeat count to 0 first.
// The plan map is not redrawn here (display_site_map draws it).
void select_current_reading(int row);

// After an edit of a repeat reading or of the current average: the
// averaged and merged records stored again and their series refreshed,
// without drawing. The reduction's failures are shown.
void recalculate_current_average();
// After an edit of the current merged record: the same for it alone.
void recalculate_current_merged();

}  // namespace displays
