// The importer of EM1DFM observation files: frequency-domain EM soundings
// of several stations, grouped by survey line.
//
//     FREQUENCY DOMAIN EM DATA          title line (any text; not read)
//     LINE 1200N                        the line of the blocks that follow
//     STAT 100 5012.5 7340.0 12.3 2     station, map X, map Y, elevation, n
//     1000 B 12.5 -3.25 0 0.5 0.4       n frequency lines
//     100  Q 4.5 0 0.2
//
// Lines are upper-cased before they are looked at; keywords count by the
// first four characters of the line ("LINE", "STAT"), leading blanks
// aside; other lines outside a station block are passed over. A frequency
// line holding a "B" anywhere carries both parts: values 1 to 4 in tokens
// 3, 4, 6 and 7; one holding a "Q" (and no "B") the quadrature part only:
// values 1 and 3 in tokens 3 and 5, values 2 and 4 missing. Token 1 is the
// frequency in Hz. Tokens are cut as everywhere in the program (blanks,
// commas, semicolons, apostrophes, tabs).
//
// Every station block becomes one reading of DataType "QP": per frequency
// fields 1 to 4 the four values, 5 to 8 their copies, 9 to 18 missing, 19
// and 20 0; resistivity flag when field 1 is above 0, phase flag when
// field 2 is above 0. The reader checks the whole file before anything is
// stored; a fault refuses the file with its line.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "import/import_report.h"
#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"

namespace importer {

struct Em1dfmBlock {
    int station_line = 0;  // the line of its station line (from 1)
    QString line_name;     // the last "LINE" before it; empty when none came yet
    double station = 0.0;
    // From the station line; missing_value for an empty token.
    double map_x = 0.0, map_y = 0.0, elevation = 0.0;
    survey_db::ReadingValues reading;  // the frequencies in file order
};

struct Em1dfmFile {
    std::vector<Em1dfmBlock> blocks;
};

// The longest line name the survey keeps.
inline constexpr int em1dfm_max_line_name = 32;

// Reads a whole file. False with `problem` (its line and what was wrong)
// when the file cannot be taken as an EM1DFM observation file: a station
// line without a station number or frequency count, a count below 1 or
// more than the lines left in the file, a frequency line that is missing
// (the file ends, a blank or keyword line stands in its place), has no
// frequency above 0, has neither "B" nor "Q", or lacks a value its letter
// calls for; a value that is not a number or does not fit single
// precision; a "LINE" line without a name or with one longer than
// em1dfm_max_line_name characters.
bool read_em1dfm(const QByteArray& bytes, Em1dfmFile& out, ImportProblem& problem);

// The importer (mode 0 scan, 1 import; the file's full path; the header the
// run prepared for it). The header takes the filter "Em1dfm", dipole length
// 100, orientation 0 and event 0; a station of -99999 (none given) becomes
// 0 with a station step of 100. In import mode it stores the header once,
// then each block as event 0, 1, 2, ... under the line and station of its
// own lines, with the station's map position from its station line, as one
// unit, and lists every block's reading group. `ierr` 0 when the file was
// read (and stored) whole, -1 otherwise; every fault is in the report.
ImportReport import_em1dfm_file(int mode, const QString& path, survey_db::FileHeader& header,
                                int& ierr);

}  // namespace importer
