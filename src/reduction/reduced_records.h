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
// brings the record back.
//
// Failures are shown in one message box by the routine that meets them, as
// the documented sentence followed by the engine's description; the record
// identifier then stays below 1 and nothing stored is changed.
#pragma once

#include <QString>
#include <functional>

#include "survey_db/reading_values.h"

namespace reduction {

// Reloads `master_frequencies` from the frequency table row of the reference
// type that the main window shows (`displays::current_selection`). No row
// (or reference type -1): count 0, the arrays as they were.
void create_frequency_lists();

// Averages the used raw readings of one group onto the frequency list of the
// group's own reference type and stores the group's averaged record.
// record_id is the record's ID (0 when nothing was averaged or stored); the
// other outputs hold the record as stored.
void calculate_average_data(const QString& line, double station, int reference_type,
                            float sample_rate, const QString& data_type, float dipole_length,
                            int& record_id, survey_db::ReadingValues& values, bool& use_reading,
                            bool& use_resistivity, bool& use_phase, float& res_offset,
                            float& phase_offset);

// Merges the averaged records of every sample rate of one station and
// stores the station's merged record; adds new frequencies to the
// frequency table of the reference type.
void calculate_merged_data(const QString& line, double station, int reference_type,
                           const QString& data_type, float dipole_length, int& record_id,
                           survey_db::ReadingValues& values, bool& use_reading,
                           bool& use_resistivity, bool& use_phase, float& res_offset,
                           float& phase_offset);

// The computed reduced record of the given type (1 averaged, 2 merged with
// sample rate 0), computed first when none is stored; with fallback 1 an
// imported reduced record when none can be computed. record_id below 1 when
// none is returned. A stored ResOffset not above 0 is returned as 1.
void get_reduced_data(int reduction_type, int fallback, const QString& line, double station,
                      int reference_type, float sample_rate, const QString& data_type,
                      float dipole_length, int& record_id, int& file_id,
                      survey_db::ReadingValues& values, bool& use_reading, bool& use_resistivity,
                      bool& use_phase, float& res_offset, float& phase_offset);

// Counts of one recalculation run.
struct RecalculationReport {
    int groups = 0;       // groups of raw readings listed
    int averaged = 0;     // averaged records stored
    int stations = 0;     // station rows listed for merging
    int merged = 0;       // merged records stored
    bool failed = false;  // the run was stopped and rolled back
    QString failure;      // what stopped it
};

// Recalculates every averaged record from its raw readings, then every
// merged record from the averaged records (also when the survey holds no
// raw readings), in one transaction. `progress` (may be empty) is told
// (done, total) after each group and station.
RecalculationReport recalculate_all(const std::function<void(int, int)>& progress = {});

}  // namespace reduction
