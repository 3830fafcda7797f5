// An index over the columns by which the data reduction finds the readings
// of one group (station, reduction type, reference type, data type, sample
// rate). Without it every look-up of a group reads the whole readings
// table. It is an addition to the documented indexes that changes no table,
// column or value.
#pragma once

namespace survey_db {

// Creates the index in the open survey when it is missing. Quietly does
// nothing when no survey is open or the file cannot take it (read-only):
// the look-ups then work as before, only slower.
void ensure_reading_group_index();

}  // namespace survey_db
