// Recognition of a field data file and decoding of its name: the checks of
// the import settings, line, station, event and sample rate cut from the
// file's name (or the values the user specified), and the format, dates and
// station found in the file's head.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QIODevice;

namespace importer {

// What the head of a file gives.
struct FileHead {
    enum Status { ok = 0, empty, binary, unreadable, edi_without_section, bad_date };
    Status status = ok;
    int format = 0;        // ImportFileFormat
    QDate date_collected;  // invalid when the head gives none
    QDate date_analysed;
    bool has_station = false;  // a fixed-column head's station, or 100
    QString station_text;
    QString date_text;  // a date the head gives that is not a date of the calendar
    // What the head gave that could not be taken, or a date it lacks (an
    // EDI date in no form this program reads, an EDI head without dates, a
    // fixed-column header whose dates are no dates): said in the run's
    // summary.
    QStringList notes;
    // What was wrong, for a status other than ok.
    QString problem() const;
};

// Reads the head of an open file from its start, each line trimmed of all
// white space: the first non-empty line decides the format (">HEAD" EDI,
// "FREQUENCY DOMAIN EM DATA" EM1DFM, four digits Zonge raw, else
// fixed-column) and gives the dates. An EDI head's ACQDATE is the
// collection date and its FILEDATE the analysis date; without ACQDATE,
// FILEDATE is the collection date and there is no analysis date. An EM1DFM
// file names no date: its collection date is `modified`, the day the file
// was last written (`today` when that is unknown), so that the same file
// imported again on another day is known as the same file; its analysis
// date is `today`.
FileHead read_file_head(QIODevice& file, const QDate& today, const QDate& modified);

// 1 January 1900 plus (year - 1900) years, (month - 1) months and
// (day - 1) days, each step with calendar carry.
QDate date_from_parts(int year, int month, int day);

// "dd-mmm-yyyy" ("15-Mar-2005"), in English whatever the locale.
QString date_box_text(const QDate& date);

// Checks of a line number or station number the user specified. `ierr` 0
// valid, -1 invalid; with `iact` above 0 the fault is put in `told` (when
// given) for the window to show.
void decode_line(int iact, const QString& chstr, int& ierr, QString* told = nullptr);
void decode_station(int iact, const QString& chstr, int& ierr, QString* told = nullptr);

// Checks the data type and data reduction choices and the four decode rows
// (the station row not, while use_sectid_as_station is set and the row does
// not cut the station from the name). With `iact` above 0 the first fault ends the checks and is
// put in `told` (when given) for the window to show; silent, every check runs.
void decode_file_format(int iact, int& ierr, QString* told = nullptr);

// Fills `scanned_values` and `current_file_header` from the rules, the name
// in `scanned_values.sample_file` and the head of listed file
// `current_sample_file`, and sets `current_file_format`. Returns what the
// head gave (status ok with format unchanged when no file was read).
FileHead display_file_format();

// Puts listed file `current_sample_file` into the "Sample File" box and
// `SurveyFile`, validates (decode_file_format) and, when valid, runs
// display_file_format. `head` (when given) receives its result.
void display_file_decode(int iact, int& ierr, FileHead* head = nullptr, QString* told = nullptr);

}  // namespace importer
