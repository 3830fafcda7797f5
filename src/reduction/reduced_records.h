// Reduced records in the survey database: the master frequency list, the
// averaged record of each group of repeat readings, the merged record of
// each station, and the look-up that finds or computes them.
//
// A group is one line, station, reference type, sample rate, data type and
// dipole length. Its averaged record (ReductionType 1) and the station's
// merged record (ReductionType 2, SampleRate 0) are computed records:
// FileID -1, EventNumber 0. Recalculating a record keeps what the user set
// on it: its use flags and offsets, and its mask flag by flag wherever the
// frequency is still there (matched by frequency, not by position). When
// every input of a record is switched off, the record's values become
// missing and its UseReading flag off, so that the switch-off reaches the
// merge, the displays and the output files; switching an input on again
// brings the record back. A computed record left without inputs at all (its
// group has no raw reading, or its station no averaged record, once files
// were imported again elsewhere) is deleted; imported records never are.
//
// A failure is returned to the caller as the documented sentence followed by
// the engine's description; the record identifier then stays below 1 and
// nothing stored is changed. A damaged input reading (its NumFrequencies
// disagrees with its blobs) is left out of the calculation and returned
// with the record, so that the caller tells it; a damaged record itself is
// a failure.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "survey_db/reading_rows.h"
#include "survey_db/reading_values.h"

namespace reduction {

// One group of readings: line, station, reference type, sample rate, data
// type and dipole length (a merged record has sample rate 0).
struct ReductionKey {
    QString line;
    double station = 0.0;
    int reference_type = 0;
    float sample_rate = 0.0f;
    QString data_type;
    float dipole_length = 0.0f;
};

// A reduced record as stored, or why none could be had.
struct ReducedRecord {
    int record_id = 0;  // below 1 when none is returned
    int file_id = 0;
    survey_db::ReadingValues values;
    bool use_reading = false;
    bool use_resistivity = false;
    bool use_phase = false;
    float res_offset = 1.0f;
    float phase_offset = 0.0f;
    // The documented sentence and the engine's description when a step
    // failed, for the window to show; empty otherwise.
    QString failure;
    // Damaged readings left out of the calculation, for the window to show.
    survey_db::DamagedReadings left_out;
};

// Reloads `master_frequencies` from the frequency table row of the reference
// type that the main window shows (`display_data::current_selection`). No row
// (or reference type -1): count 0, the arrays as they were. Returns the
// failure message, or an empty text.
QString create_frequency_lists();

// Averages the used raw readings of one group onto the frequency list of the
// group's own reference type and stores the group's averaged record
// (record_id 0 when nothing was averaged or stored). A group without any
// raw reading loses its computed averaged record.
ReducedRecord calculate_average_data(const ReductionKey& key);

// Merges the averaged records of every sample rate of one station and
// stores the station's merged record; adds new frequencies to the
// frequency table of the reference type. The key's sample rate is not used.
// A station without any averaged record loses its computed merged record.
ReducedRecord calculate_merged_data(const ReductionKey& key);

// The computed reduced record of the given type (1 averaged, 2 merged with
// sample rate 0), computed first when none is stored; with fallback 1 an
// imported reduced record when none can be computed. A stored ResOffset not
// above 0 is returned as 1.
ReducedRecord get_reduced_data(int reduction_type, int fallback, const ReductionKey& key);

// Counts of one recalculation run.
struct RecalculationReport {
    int groups = 0;                       // groups of raw readings or computed averages
    int averaged = 0;                     // averaged records stored
    int stations = 0;                     // station rows of averages or computed merges
    int merged = 0;                       // merged records stored
    int stations_removed = 0;             // stations left without any reading, removed
    bool failed = false;                  // the run was stopped and rolled back
    QString failure;                      // what stopped it
    QStringList messages;                 // failures of single records, the run went on
    survey_db::DamagedReadings left_out;  // damaged readings the run left out
};

// Recalculates every averaged record from its raw readings, then every
// merged record from the averaged records (also when the survey holds no
// raw readings), in one transaction; computed records left without inputs
// are deleted, and so are the stations left without any reading and every
// location no station's look-up takes. Clears the mark of a
// pending reduction. `progress` (may be empty) is told (done, total) after
// each group and station.
RecalculationReport recalculate_all(const std::function<void(int, int)>& progress = {});

// The same rule, applied only where the survey shows it to be needed, as an
// import run ends: computed records without inputs are deleted, every group
// of raw readings in use without its computed average is averaged, and the
// stations of all of these, with those whose averages have no computed
// merge, are merged; stations left without any reading and locations no
// station's look-up takes are removed. The mark of a pending reduction is
// left to the caller.
RecalculationReport recalculate_gaps(const std::function<void(int, int)>& progress = {});

}  // namespace reduction
