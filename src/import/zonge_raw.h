// The reader of Zonge receiver raw files (CSAMT and AMT soundings) and of
// their station files.
//
// A raw file is a sequence of blocks written by the receiver. Each block
// opens with a block number line and a block type line; the reader keeps
// the CSAMT and AMT blocks and passes over every other kind. An operator
// header block gives the A spacing (the dipole length of the readings that
// follow) and the receiver's channel list; a data block gives its base
// frequency, one line per channel, and the resistivities and phases of the
// block's frequencies. After a data block every electric channel is paired
// with the next magnetic channel after it (Ex with Hy, Ey with Hx); each
// pair is one reading "ExHy" or "EyHx".
//
// The reader is strict: the first line it cannot read ends the reading of
// the file with a problem naming the line and what was wrong. The data
// blocks read through before that line are complete and are kept; the block
// being read when the fault came is not.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "import/import_report.h"
#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"

namespace importer {

// ---- station file -----------------------------------------------------------

// One station line of a station file: station number, map X (easting), map
// Y (northing) and elevation. A line without an elevation leaves it missing.
struct ZongeStation {
    int line = 0;  // line of the station file, from 1
    double station = 0.0;
    double map_x = 0.0;
    double map_y = 0.0;
    double elevation = 0.0;
};

// The station file of a raw file: in the raw file's folder, the raw file's
// complete base name with ".stn", else with ".utm.stn" (each also in upper
// case). An empty text when there is none.
QString find_zonge_station_file(const QString& raw_path);
// The names looked for, in order (for the message when none exists).
QStringList zonge_station_file_names(const QString& raw_path);

// Reads a station file. A line whose first token is a number describes a
// station; any other line (a title, column heads, an empty line) is passed
// over. False with `problem` (line of the station file, what was wrong)
// when a station line lacks its map X or map Y or holds a value that is not
// a number.
bool read_zonge_stations(const QByteArray& bytes, std::vector<ZongeStation>& out,
                         ImportProblem& problem);

// ---- raw file ---------------------------------------------------------------

// The most frequencies (harmonics) a data block may give, channel rows a
// data block or channel list may hold, and the highest channel number of
// a data block. The receiver's channel list numbers its channels below
// zonge_channel_list_limit.
inline constexpr int zonge_max_harmonics = 8;
inline constexpr int zonge_max_rows = 32;
inline constexpr int zonge_max_channel = 64;
inline constexpr int zonge_channel_list_limit = 25;
// The most fields a line of a data section may hold.
inline constexpr int zonge_max_fields = 2560;

// One channel row of a data block.
struct ZongeRow {
    int line = 0;     // its channel line
    int channel = 0;  // channel number
    QString type;     // channel type as written, trimmed ("Ex", "Hy", ...)
    double station = 0.0;
};

// One reading of a data block: an electric row and its magnetic partner.
struct ZongeReading {
    int row = 0;        // the electric row (index into rows)
    int partner = 0;    // the magnetic row
    QString data_type;  // "ExHy" or "EyHx"
    double station = 0.0;
    // Per frequency: apparent resistivity and impedance phase (milliradians;
    // for a CSAMT block the difference of the electric and magnetic phase);
    // missing_value where the block gives none.
    std::vector<float> resistivity, impedance_phase;
};

struct ZongeDataBlock {
    int first_line = 0;  // its block number line
    bool amt = false;    // an AMT block, else CSAMT
    bool x_block = false;
    float base_frequency = 0.0f;
    float dipole_length = 0.0f;  // A spacing of the operator header before it
    // Harmonic numbers in the order the block gives them; frequency k is
    // base_frequency times harmonics[k].
    std::vector<float> harmonics;
    std::vector<ZongeRow> rows;
    std::vector<ZongeReading> readings;  // in the order of their electric rows
    qsizetype end_offset = 0;            // characters of the file read when it ended

    // Frequency k (from 0) in Hz.
    float frequency(int k) const;
};

// A block the reader passed over, and why.
struct ZongeSkippedBlock {
    int line = 0;  // its block number line
    QString why;   // "SYNC block", "system check", ...
};

struct ZongeRawFile {
    std::vector<ZongeDataBlock> blocks;  // the data blocks read through, in file order
    std::vector<ZongeSkippedBlock> skipped;
    int operator_headers = 0;
    qsizetype length = 0;  // characters of the file
};

// Reads a raw file's text. True when the whole file was read; false with
// `problem` (line from 1, what was wrong) at the first fault, with the data
// blocks read before it in `out`.
bool read_zonge_raw(const QByteArray& bytes, ZongeRawFile& out, ImportProblem& problem);

// The multiplier of a value field's unit suffix (its last character: u or U
// 1E-6, m or M 0.001, k or K 1000, anything else 1); a suffix is removed
// from `text`.
double unit_multiplier(QString& text);

// The reading of `reading` into `r`: the block's frequencies in the block's
// order; field 1 the apparent resistivity, field 2 the impedance phase in
// degrees, 3 and 4 zero, 5 to 8 copies of 1 to 4, 9 to 20 zero; the use
// flag of the resistivity (phase) 1 when field 1 (field 2) is above 0.
void fill_zonge_reading(const ZongeDataBlock& block, const ZongeReading& reading,
                        survey_db::ReadingValues& r);

// The importer (mode 0 scan, 1 import; the raw file's full path; the header
// the run prepared for the file, which the importer completes). It reads the
// station file and the raw file; in import mode it stores the file's header,
// every station of the station file and one reading per paired electric
// channel of each data block, under consecutive event numbers. `ierr` 0 when
// the whole file was read (and stored); -1 otherwise, with the fault in the
// report. The data blocks before a fault stay stored (partly_stored); the
// report says how many.
ImportReport import_zonge_raw_file(int mode, const QString& path, survey_db::FileHeader& h,
                                   int& ierr);

}  // namespace importer
