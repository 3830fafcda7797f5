// The stores of imported file headers and readings, and the master
// frequency list of each reference type.
//
// An importer stores one file as one unit:
//
//     store_header_block(header, ierr);         // begins the file's transaction
//     if (ierr < 0) return;                     // nothing of the file is stored
//     for each block:
//         find_or_add_station(1, line_is_local_east, line, station, location);
//         for each component: store_readings_data(header, reading, "ExHy", location, ierr);
//     finish_file_store(ierr);                  // commits; -1 when any step failed
//
// The first failure of any step rolls the whole file back (header row,
// deleted earlier readings, readings, stations and frequencies), keeps one
// message naming the file and what failed (file_store_failure(), for the
// importer's report), and makes the remaining steps of the file do nothing
// but return -1. An importer that meets a fault of its
// own calls abandon_file_store() to store nothing of the file. A file store
// still pending when the next header is stored, or when the survey is
// closed, is committed.
#pragma once

#include <QString>
#include <vector>

#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"
#include "survey_db/state.h"

namespace survey_db {

// Writes `header` into FileTable and sets
// `current_file_id`. A header with the same SurveyFile, DateCollected and
// EventNumber as an earlier one replaces it: the row keeps its ID, its
// columns are overwritten and its readings deleted (computed records, FileID
// -1, are not touched). `ierr` 0, or -1 when it failed (the message
// "An error occurred while string the header block: " with the file name and
// the engine's description is kept for file_store_failure(); then
// `current_file_id` is 0). Readings stored next go under this header.
void store_header_block(const FileHeader& header, int& ierr);

// Writes `reading` as the ReadingsDataTable row of component
// `data_type` (blanks around it removed) under `current_file_id` and
// `header`'s line, station, SampleRate, EventNumber and the rest, overwriting the row with that key
// or adding one; use flags true, ResOffset 1, PhaseOffset 0, MergeFrequency -1, NumFields 20.
// Frequencies are stored ascending, each with its own data and flags; the station's identifiers
// come from `location`. Then merges the frequencies into the master list of the header's
// ReferenceType. `ierr` 0 when stored, -1 when the reading was not stored (message as above, once
// per file). `was_sorted`, when given, tells whether the frequencies had to be put in order.
void store_readings_data(const FileHeader& header, const ReadingValues& reading,
                         const QString& data_type, const StationLocation& location, int& ierr,
                         bool* was_sorted = nullptr);

// One kind of reading: the group it belongs to (line, station, reference
// type, sample rate, data type and dipole length) and its reduction type.
// What a header stored again deleted, or where the survey's reduced
// records are not up to date.
struct ReadingKind {
    QString LineNumber;
    double Station = 0.0;
    int ReferenceType = 0;
    float SampleRate = 0.0f;
    QString DataType;
    float DipoleLength = 0.0f;
    int ReductionType = 0;
};
// What the headers stored again since the last call replaced, counting only
// file stores that were committed: how many headers replaced an earlier
// one, and each group of the readings they deleted (once per header).
struct ReplacedReadings {
    int headers = 0;
    std::vector<ReadingKind> groups;
};
// Hands over what was replaced and empties the record.
ReplacedReadings take_replaced_readings();

// Ends the file store begun by store_header_block: commits it. `ierr`
// becomes -1 when a step of the file failed (nothing of it is stored).
void finish_file_store(int& ierr);
// Stores nothing of the file being stored (an importer's own failure).
void abandon_file_store();
// True while a file store is pending.
bool file_store_active();

// The message of the first failure of the file stored last (or being
// stored), as the user is to be told it; empty when none failed.
QString file_store_failure();

// Merges `n` ascending frequencies into the ReadingsFrequencyTable row of
// `reference_type` (making the row, all flags 1, when there is none): new
// frequencies are inserted with flag 1, stored flags never change, nothing
// is removed. With equal counts and every frequency within 0.001 of the
// smaller first frequency, nothing is written. `sample_rate` is not used.
// A failure returns "An error occurred while adding the frequency data: "
// and the description, and leaves the row as it was; success an empty text.
QString add_frequency_list(int reference_type, float sample_rate, int n, const float* frequencies);

}  // namespace survey_db
