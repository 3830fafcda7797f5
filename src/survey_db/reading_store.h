// The stores of imported file headers and readings, and the master
// frequency list of each reference type.
//
// An importer stores one file as one unit:
//
//     store_header_block(ierr);                 // begins the file's transaction
//     if (ierr < 0) return;                     // nothing of the file is stored
//     for each block:
//         find_or_add_station(1, line_is_local_east, line, station, current_station_location);
//         for each component: fill current_reading; store_readings_data("ExHy", ierr);
//     finish_file_store(ierr);                  // commits; -1 when any step failed
//
// The first failure of any step rolls the whole file back (header row,
// deleted earlier readings, readings, stations and frequencies), shows one
// message naming the file and what failed, and makes the remaining steps of
// the file do nothing but return -1. An importer that meets a fault of its
// own calls abandon_file_store() to store nothing of the file. A file store
// still pending when the next header is stored, or when the survey is
// closed, is committed.
#pragma once

#include <QString>

namespace survey_db {

// Writes `importer::current_file_header` into FileTable and sets
// `current_file_id`. A header with the same SurveyFile, DateCollected and
// EventNumber as an earlier one replaces it: the row keeps its ID, its
// columns are overwritten and its readings deleted (computed records, FileID
// -1, are not touched). `ierr` 0, or -1 after the message
// "An error occurred while string the header block: " with the file name and
// the engine's description (then `current_file_id` is 0).
void store_header_block(int& ierr);

// Writes `current_reading` as the ReadingsDataTable row of component
// `data_type` (blanks around it removed) under `current_file_id` and the
// header's SampleRate and EventNumber, overwriting the row with that key or
// adding one; use flags true, ResOffset 1, PhaseOffset 0, MergeFrequency -1,
// NumFields 20. Frequencies are stored ascending, each with its own data and
// flags; `current_reading` itself is not changed. Then merges the
// frequencies into the master list of the header's ReferenceType.
// `ierr` 0 when stored, -1 when the reading was not stored (message as
// above, once per file). `was_sorted`, when given, tells whether the
// frequencies had to be put in order.
void store_readings_data(const QString& data_type, int& ierr, bool* was_sorted = nullptr);

// Ends the file store begun by store_header_block: commits it. `ierr`
// becomes -1 when a step of the file failed (nothing of it is stored).
void finish_file_store(int& ierr);
// Stores nothing of the file being stored (an importer's own failure).
void abandon_file_store();
// True while a file store is pending.
bool file_store_active();

// Merges `n` ascending frequencies into the ReadingsFrequencyTable row of
// `reference_type` (making the row, all flags 1, when there is none): new
// frequencies are inserted with flag 1, stored flags never change, nothing
// is removed. With equal counts and every frequency within 0.001 of the
// smaller first frequency, nothing is written. `sample_rate` is not used.
// A failure shows "An error occurred while adding the frequency data: " and
// the description, and leaves the row as it was.
void add_frequency_list(int reference_type, float sample_rate, int n, const float* frequencies);

}  // namespace survey_db
