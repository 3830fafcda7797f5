// Indexes over the columns by which the data reduction and the displays
// find readings: the reduction by station (station, reduction type,
// reference type, data type, sample rate), the displays by line and station
// (the profile of a line, the readings of one station), and the check of
// the reduced records by kind (every column that tells which group a
// reading belongs to, whether the program computed it and whether it is in
// use). Without them every look-up reads the whole readings table. They are
// additions to the documented indexes that change no table, column or
// value.
#pragma once

namespace survey_db {

// Creates the index of the reduction in the open survey when it is missing.
// Quietly does nothing when no survey is open or the file cannot take it
// (read-only): the look-ups then work as before, only slower.
void ensure_reading_group_index();

// The same for the index of the displays.
void ensure_reading_line_index();

// The same for the index of the check: it holds all the check reads, so the
// check never reads the readings themselves.
void ensure_reading_kind_index();

}  // namespace survey_db
