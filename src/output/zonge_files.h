// The Zonge averaged-data files of a line: three text files that share one
// name and differ in extension, laid out to the character for Zonge's
// averaged-data readers. Every line ends in CR LF; numbers always carry a
// point, whatever the user's number settings.
//
// .mde, the line's geometry, 14 lines:
//   $ STNLO= <first station "0.0">      $ STNHI= <last station "0.0">
//   $ LBLFRST= <first station "0.0">    $ JOBLINE= <line>
//   $ LBLDELT=  <dipole "0.0">          $ STNDELT=  <dipole "0.0">
//   $  $  $ CLIENT=Corvath  $ PROJECT=  $ JOBNUMB=  $ JOBDATE=
//   $ RXBRG=<bearing, e.g. N00E>        $
// .avg, the merged resistivity and phase of every station and frequency in
// use: a six-line header, then 48-character rows: " 2", the station (10),
// the frequency (11; "0.000" below 10 Hz, "0.00" below 100, "0.0" below
// 1000, "0" above), a blank, the resistivity (13, "0.00000E+0"), a blank
// and the phase (10, "0.0"), each right-aligned.
// .stn, the positions: "/line <line>" (a trailing direction letter
// dropped), then per station its value, map X and map Y ("0.0") and its
// elevation ("0.00"), each right-aligned in 11 characters, one blank apart.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace output {

// One line's export as the output panel chose it.
struct ZongeRequest {
    QString line;
    int reference_type = 0;
    QString data_type;
    float dipole_length = 0.0f;  // the key of the merged records and the header's spacing
    QString version_text;        // the program's version text
    QDate date;                  // the date written into the .avg header
    QString survey_file_name;    // the survey file the data come from
};

// A station of the line with its position (`located` false when the survey
// has no StationsTable row for it).
struct ZongeStation {
    double station = 0.0;
    bool located = false;
    double local_x = 0.0, local_y = 0.0;
    double map_x = 0.0, map_y = 0.0, elevation = 0.0;
};

// ---- the pieces of the files ----------------------------------------------------

// The receiver bearing of a line from its first to its last station, from
// the +Y axis towards +X in whole degrees: N00E to N90E, S..E, N..W, S..W.
// A dy of exactly 0 counts as 1e-9, so two stations at one point give N00E.
QString zonge_bearing_text(double dx, double dy);

// The frequency in its field's pattern, chosen by the unrounded value.
QString zonge_frequency_text(float frequency);

// The station as plain text: its shortest decimal form (250, 12.5).
QString zonge_station_text(double station);

// One .avg data row (48 characters unless a value is wider than its field).
QString zonge_avg_row(double station, float frequency, float resistivity, float phase);

// The first .stn line: "/line " and the line, without a last character that
// is a direction letter (N, S, E, W in either case): 200N -> "/line 200",
// 200 -> "/line 200".
QString zonge_stn_title(const QString& line);

// One .stn row (47 characters unless a value is wider than its field).
QString zonge_stn_row(const ZongeStation& s);

// The whole .mde file.
QByteArray zonge_mde_text(const QString& line, double first_station, double last_station,
                          float dipole_length, const QString& bearing);

// The six header lines of the .avg file.
QByteArray zonge_avg_header(const ZongeRequest& request);

// ---- the export -------------------------------------------------------------------

// What an export came to.
struct ZongeReport {
    enum Status { Written, NoData, Failed };
    Status status = Written;
    int rows = 0;          // .avg data rows written
    QStringList paths;     // the files written, .mde, .avg, .stn
    QStringList messages;  // what the user is told, in order
};

// Writes "<stem>.mde", "<stem>.avg" and "<stem>.stn" for the request. The
// stations are those of FileTable for the line and reference type; each
// gets its .stn row when the survey knows its position, and .avg rows from
// its merged record (the dipole length of the request, an imported merged
// record when none can be computed) when the record is in use: a row per
// frequency in use in the reference type's frequency list (the same
// frequency by the survey's frequency rule) whose resistivity and phase are
// both unmasked and present. `progress` (may be empty) is
// told the rows so far after each station.
//
// Nothing is written when the line has no station ("There is no data for
// the specified line and data type"), or when a record cannot be had. Each
// file is written to a temporary file in its folder and renamed over the
// old one only when all three were written in full; a failure names the
// file and leaves the older files as they were.
ZongeReport write_zonge_files(const QString& stem, const ZongeRequest& request,
                              const std::function<void(int)>& progress = {});

}  // namespace output
