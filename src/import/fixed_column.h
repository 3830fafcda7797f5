// The importer of fixed-column impedance files.
//
// Such a file holds one sounding of one station. Its header line carries
// fixed columns (characters counted from 1):
//
//     3-6, 7-8, 9-10    year, month, day of collection  } read by the file
//     14-17, 18-19, 20-21  year, month, day of analysis } recognition when
//     29-34             station number                  } the line holds "DC"
//     24-28             filter name (blanks kept)
//     48-52             dipole length
//     53-57             station spacing
//     62-66             orientation
//
// Then one record per frequency: three lines joined end to end and cut into
// twenty columns of ten characters. Column 1 is the frequency in Hz, 4 and 7
// the phases of ExHy and EyHx in degrees, 8 one further value kept as it
// is, 9 to 16 the real and imaginary parts of the ExHx, ExHy, EyHx and EyHy
// impedances (times 10000 once read) and 17 to 20 their variances (times
// 1E8). Columns 2, 3, 5 and 6 are not used.
//
// The reader checks every record before anything is stored: a file whose
// lines are not such records (a text file of something else, columns out
// of step, a non-numeric value) or that ends inside a record is refused as
// a whole with the line of the fault.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "import/import_report.h"
#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"

namespace importer {

// The values of the header line that the importer takes.
struct FixedColumnHeader {
    QString filter;  // characters 24-28 as written, blanks kept
    float dipole_length = 0.0f;
    float station_spacing = 0.0f;
    float orientation = 0.0f;
};

struct FixedColumnFile {
    int header_line = 0;  // the line the header was read from (from 1)
    FixedColumnHeader header;
    std::vector<int> record_lines;  // the first line of each record
    // The readings of "ExHx", "ExHy", "EyHx" and "EyHy": every record's
    // frequency, 20 fields and two use flags, in file order.
    std::array<survey_db::ReadingValues, 4> components;

    int record_count() const { return components[0].count; }
};

// The 20 fields of component k (R and I its scaled impedance, V its scaled
// variance, f the frequency, e the scaled imaginary part of EyHy):
//   1 rho = 0.2 (R^2 + I^2) / f / 4     2 phase in degrees (below)
//   3 6314 sqrt(|e rho| / f)            4 2000 sqrt(|e| / f)
//   5-8 copies of 1-4                   9 R, 10 I, 11 and 12 V, 13 missing
//   14-18 copies of 9-13                19 column 8 as written, 20 0
// The phases of ExHy and EyHx are the file's; those of ExHx and EyHy are
// the angle of the impedance (an R of exactly 0 is taken, and stored in
// field 9, as 1E-9). A phase below -90 gets 360 added once. Use flags:
// resistivity when field 1 is above 0, phase when field 2 is above 0.
//
// Reads a whole file. False with `problem` (its line and what was wrong)
// when the file cannot be taken as a fixed-column impedance file.
bool read_fixed_column(const QByteArray& bytes, FixedColumnFile& out, ImportProblem& problem);

// Empty when a file whose last record has `last_frequency` may be stored
// under `sample_rate` (the sample rate is at most four times that
// frequency, give or take 0.1); otherwise why not.
QString fixed_column_sample_rate_fault(float sample_rate, float last_frequency);

// True for a file whose extension ("res" or "dat", any case) names it a
// fixed-column impedance file.
bool fixed_column_extension(const QString& path);

// The refusal of a file that the recognition took for no other format and
// that does not read as a fixed-column file either: it is of no format this
// program reads, and the formats tried are named. The fixed-column reader's
// `fault` (its line and what) is added only for a file whose extension
// names it a fixed-column file.
ImportProblem unknown_format_problem(const QString& path, const ImportProblem& fault);

// The importer (mode 0 scan, 1 import; the file's full path; the header the
// run prepared for it, which takes the filter, dipole length, station
// spacing and orientation of the header line). The file's station is the
// header's; a file without a record, a file for which no station is known
// (-99999), or whose last record does not fit the sample rate, is refused. In import mode it stores
// the header, the station (with no map position: the file gives none) and the four readings as one
// unit, and lists the file's reading group. `ierr` 0 when the file was read (and stored) whole, -1
// otherwise; every fault is in the report.
ImportReport import_fixed_column_file(int mode, const QString& path, survey_db::FileHeader& header,
                                      int& ierr);

}  // namespace importer
