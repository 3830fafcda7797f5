// The rho+ files of a line: one station data file per station with data and
// the run file that feeds them to the outside rho+ program (rhopp) in turn,
// one line "rhopp < <station file>" each. The run file is named after the
// root name: "<root>_run" with the run-file extension of the platform
// (base/run_file.h). Its lines are built only from the root name and the
// generated station file names, so it can never run a command taken from
// the survey's texts; the program never starts it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "output/state.h"

namespace output {

// One line's export as the output panel chose it.
struct RhoplusLineRequest {
    QString folder;      // the output folder; it must exist
    QString sub_folder;  // empty, or one folder name below it, made when missing
    QString line;
    int reference_type = 0;
    QString data_type;
    float dipole_length = 0.0f;
};

struct RhoplusLineReport {
    enum Status { Written, NoData, Refused, Failed };
    Status status = Written;
    int rows = 0;               // data rows in the station files written
    QString target_folder;      // where the files went
    QStringList station_files;  // written, in station order
    QString run_file;           // the run file's path, once written
    QStringList messages;       // what the user is told, in order
};

// The run file's command line for a station data file base name.
QString rhoplus_run_line(const QString& base_name);

// Writes the station data files of the line (stations of ReadingsDataTable
// for the line, reference type and dipole length, in station order; stations
// that round to the same whole number get distinct names) into the target
// folder, then the run file listing those written. `exchange` is left
// holding the rows of the last station, as after an inversion of it.
// `progress` (may be empty) is told the data rows so far after each file.
//
// Refused with a message and nothing written: a root name or a sub-folder
// that is not a plain name, an output folder that does not exist, a name
// of a station file or of the run file in the target folder that is a
// symbolic link (named; every name is looked at first). No
// station: "There is no data for the specified line and data type". A
// failure stops the export where it happened and names the file; files
// already written are complete and stay, the run file is then not written.
RhoplusLineReport write_rhoplus_line_files(const RhoplusLineRequest& request,
                                           const RhoplusSettings& settings,
                                           RhoplusExchange& exchange,
                                           const std::function<void(int)>& progress = {});

}  // namespace output
