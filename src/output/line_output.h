// What the two exports of a line share: the choices the output panel
// offers (the lines and dipole lengths of the survey), the checks that keep
// every file inside the chosen folder, the stations of a line, and the
// frequency list of the reference type written.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "reduction/state.h"

namespace output {

// The lines of the survey (the distinct LineNumber texts of FileTable),
// trimmed, each once, in text order (letter case aside): 1000N before 200N.
// Empty on failure, with `error` set to the engine's description.
QStringList survey_output_lines(QString& error);

// The dipole lengths of the survey (the distinct DipoleLength values of
// FileTable) as texts, ascending, each once.
QStringList survey_output_dipoles(QString& error);

// A dipole length as the panel lists it: the shortest text with a point
// that reads back as the same single-precision value (50, 12.5).
QString dipole_text(float value);

// Why `text` cannot be one part of a path in the output folder (a folder or
// the first part of a file name): a separator, "..", a control character,
// or nothing at all. Empty when it can.
QString path_part_fault(const QString& text);

// The distinct stations of FileTable for one line and reference type,
// ascending. Throws survey_db::DbError.
std::vector<double> file_table_stations(const QString& line, int reference_type);

// The distinct stations of ReadingsDataTable for one line, reference type
// and dipole length, ascending. Throws survey_db::DbError.
std::vector<double> reading_stations(const QString& line, int reference_type, float dipole_length);

// The frequency list of `reference_type` with its use flags (count 0 when
// the type has none). Throws survey_db::DbError.
reduction::MasterFrequencyList frequency_list_of(int reference_type);

}  // namespace output
