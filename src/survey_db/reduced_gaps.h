// Where the reduced records of a survey lag behind its readings, and the
// mark an import run leaves in the file while its readings are not yet all
// averaged and merged.
//
// A run cut short (the program killed, a power cut) leaves readings stored
// whose groups were never averaged, averages whose readings have gone to
// another group, and merged soundings whose averages were removed: the
// survey then shows and writes soundings that no reading stands behind.
// What can be seen in the records is found here; what cannot (an average
// still made of a reading that has moved since) is covered by the mark:
// while it is set, the survey is known to need its reduced records made
// again.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "survey_db/reading_store.h"

namespace survey_db {

// The computed reduced records (FileID -1) that do not match the readings.
// Merged records are listed with sample rate 0.
struct ReducedGaps {
    // Groups with a raw reading in use but no computed average.
    std::vector<ReadingKind> groups_without_average;
    // Computed averages whose group holds no raw reading.
    std::vector<ReadingKind> averages_without_readings;
    // Computed merged records whose station holds no averaged record.
    std::vector<ReadingKind> merges_without_averages;
    // Stations with an averaged record in use but no computed merge.
    std::vector<ReadingKind> stations_without_merge;

    bool empty() const {
        return groups_without_average.empty() && averages_without_readings.empty() &&
               merges_without_averages.empty() && stations_without_merge.empty();
    }
};

// How many of each there are.
struct ReducedGapCounts {
    std::size_t groups_without_average = 0;
    std::size_t averages_without_readings = 0;
    std::size_t merges_without_averages = 0;
    std::size_t stations_without_merge = 0;

    bool empty() const {
        return groups_without_average + averages_without_readings + merges_without_averages +
                   stations_without_merge ==
               0;
    }
};

// Both read an index of ReadingsDataTable that holds every column they need
// (made when missing), never the readings themselves. Throw DbError.
ReducedGaps find_reduced_gaps();
ReducedGapCounts count_reduced_gaps();

// The mark of a run whose reduction has not ended: set before an import
// stores its first file, cleared once its averaging and merging are done
// (or a recalculation of the whole survey has run). It is kept in the
// file's header, outside the survey's tables, and travels with the file
// into its backup and copies. Both throw DbError.
bool reduction_pending();
void set_reduction_pending(bool pending);

// What opening a survey tells about its reduced records: how many of each
// gap the survey holds and, with the mark set, that an import was cut
// short; then how to bring them up to date. Empty when there is nothing to
// tell.
QString reduced_gaps_message(const ReducedGapCounts& gaps, bool pending);

// The same for the open survey, read from it; a failure to read it is told
// instead. Changes nothing in the survey.
QString reduced_records_notice();

}  // namespace survey_db
