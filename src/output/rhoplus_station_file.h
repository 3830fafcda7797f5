// The rho+ station data file: the merged sounding of one station prepared
// for the rho+ inversion (the outside program rhopp and the numerical
// library's RHOPLUS read it), and the same rows in memory.
//
// The file, every line ending in CR LF, numbers with a point:
//   data *
//   task *
//   model
//   surface ins            ("surface con" for a conducting surface)
//   root <base name>       (the file's own base name)
//   execute
//   <empty>
//   one data row per row   (56 characters, below)
//       0
//   <empty>
//   one task row per frequency in use: the frequency as in a data row, " rho  phi"
//       0
// A data row: frequency (10, "0.0000"), resistivity (12, "0.00"), its error
// (10, "0.00"), phase (the mode's, inversion_phase() below; 10, "0.00"),
// phase error (10, "0.00"), resistivity and phase use flags (" 1" or " 0").
// Numbers are right-aligned in their fields, and every value after the
// first of a line keeps at least one blank before it: a reader of the
// columns and a reader that splits at blanks (rho+) take the same numbers.
// A value too wide for that loses decimals, rounded (100000 Hz is written
// "100000.000"), or is written in scientific form (a resistivity of 1E10 as
// "1.00000E+10").
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "output/state.h"

namespace survey_db {
struct ReadingValues;
}
namespace reduction {
struct MasterFrequencyList;
struct ReductionKey;
struct ReducedRecord;
}  // namespace reduction

namespace output {

// The rows of one station and how they map onto the record and the master
// frequency list.
struct RhoplusStationRows {
    std::vector<RhoplusDataRow> rows;
    // Per frequency of the record: the row that holds it, counted from 1;
    // 0 when it has none.
    std::vector<std::int32_t> row_of_frequency;
    // Per row: the index of its frequency in the master frequency list.
    std::vector<std::int32_t> master_position;
    // The frequencies of the task rows: every frequency of the record in use
    // in the master list, also those without a data row.
    std::vector<float> task_frequencies;
    // Set when a frequency of the record is not in the master list; the
    // rows are then empty.
    QString error;
};

// The phase an inversion (rho+, Occam2D) is given for a stored phase of a
// reading of `data_type`: the phase of the mode's impedance, wrapped into
// (-180, 180] degrees. The survey stores the phase of the component itself,
// from -90 up to 270 degrees, so a yx phase of a layered earth lies in the
// third quadrant (225 for a half-space); the inversions take the phase of
// -Zyx for "EyHx", the stored phase plus 180 (45 for the half-space), and
// the phase of Zxy for "ExHy", the stored phase. Both lie between 0 and 90
// degrees for a layered earth. Any other component gives its stored phase;
// "QP" readings carry no angle and keep their value, as does a missing one.
float inversion_phase(float stored_phase, const QString& data_type);

// Chooses the rows of a merged record of `data_type` under the rho+
// options: frequencies switched off in the master list are left out; used
// resistivities are scaled (and multiplied by the static-shift factor
// `res_offset` when the options apply it), floored at 0.001 ohm-m, their
// errors raised to the percentage floor and to at least 0.1; phases are
// the inversion_phase() of the stored ones, their errors raised to the
// phase floor. A phase of 0 or less counts as not used when the options
// say so. A missing value that is not used becomes a placeholder
// (resistivity 0.001, phase 0) so that every row reads as numbers. Rows are
// empty when the record is switched off, or when no row uses its
// resistivity.
RhoplusStationRows rhoplus_station_rows(const survey_db::ReadingValues& record,
                                        const QString& data_type, bool use_reading,
                                        bool use_resistivity, bool use_phase, float res_offset,
                                        const reduction::MasterFrequencyList& master,
                                        const RhoplusSettings& settings);

// One number in a fixed field of `width` characters: the display pattern
// with `decimals` decimals, right-aligned. The text leaves at least one blank
// before it, so that it never runs into the value before it; only a field
// at the start of a line (`line_start`) may be filled. A positive value
// that the pattern would show with less than two significant digits gets
// the decimals for three (0.001 with two decimals: "0.00100"). A text too
// wide for its room loses decimals, rounded, while it keeps a decimal point
// and two significant digits; otherwise it is written in scientific form
// with as many decimals as fit. The text always holds a decimal point (a
// fixed-format reader would otherwise place one), so the field reads back as
// the value it shows.
QString rhoplus_field(float value, int decimals, int width, bool line_start = false);

// The whole file for `base_name` (its root line) and `surface`.
QByteArray rhoplus_station_file_text(const QString& base_name, std::int32_t surface,
                                     const RhoplusStationRows& rows);

// The base name of a station's files: the trimmed root name, "_" and the
// station rounded to a whole number ("tmd_12" for 12.4). When another
// station of `line_stations` rounds to the same number, the station is
// written in full instead ("tmd_12.4" beside "tmd_12.2"), so no two
// stations of a line share their files.
QString rhoplus_base_name(const QString& root_name, double station,
                          std::span<const double> line_stations = {});

// What writing a station data file came to.
struct RhoplusFileReport {
    int status = 0;  // 0 done (also when there was nothing to write), -1 failed
    bool written = false;
    QString path;   // the file meant
    QString error;  // the failure, naming the file
};

// Writes "<folder>/<base_name>.dat" when `rows` holds rows: the new content
// replaces an older file whole, or the older file stays untouched when the
// write fails. Nothing is written without rows. A base name that is not a
// plain file name (a separator, "." or "..") is refused, so the file never
// lands outside `folder`.
RhoplusFileReport write_rhoplus_station_rows(const QString& folder, const QString& base_name,
                                             std::int32_t surface, const RhoplusStationRows& rows);

// The station data file of one station: fetches the merged record of `key`
// (sample rate 0; an imported one when none can be computed), chooses its
// rows under `settings` and `master` (phases as its data type gives them),
// writes "<folder>/<base_name>.dat" and leaves the rows in `exchange`: the
// row count (0 when no file was written), the rows, and the row index
// (column 0 per frequency of the record: its row counted from 1, or 0;
// column 1 per row: its position in the master list). The tables only
// grow; rows past the count keep what an earlier station left. `record`
// (when given) receives the merged record. A record that could not be had
// fails with the store's message.
RhoplusFileReport write_rhoplus_station_file(const QString& folder, const QString& base_name,
                                             const reduction::ReductionKey& key,
                                             const RhoplusSettings& settings,
                                             const reduction::MasterFrequencyList& master,
                                             RhoplusExchange& exchange,
                                             reduction::ReducedRecord* record = nullptr);

}  // namespace output
