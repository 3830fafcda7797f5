// The import run: what the import dialog's buttons "Scan Data Files" (mode
// 0) and "Import Data Files" (mode 1) do. It checks the station settings,
// hands every listed file to the importer of its format and, in import
// mode, averages the repeat readings of every imported group, merges the
// sample rates of the stations concerned and rebuilds the master frequency
// list. A file imported before has its earlier readings replaced: the
// groups they belonged to are averaged and merged again from what they
// still hold, and lose their computed records when nothing is left. Every
// import then ends as a recalculation does wherever the survey shows it is
// needed (computed records without inputs removed, groups never averaged
// averaged and merged, stations without any reading removed); while a run
// is under way the survey carries a mark, and a run that finds the mark of
// one cut short recalculates the whole survey instead. The
// run reads the decode rules, the data type and data reduction choices
// (current_file_header) and the listed files from the import state. It
// shows nothing itself: its result says what the window is to tell.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "import/import_report.h"
#include "survey_db/file_header.h"

namespace importer {

// What the settings panel gives the run beside the import state.
struct ImportRunSettings {
    bool convert_reference_coords = false;  // "Convert Reference Coords"
    bool use_sectid_as_station = false;     // "Use edi SECTID as station"
    QString start_station;                  // "Start Station"
    QString station_step;                   // "Station Step"
    QString import_directory;               // the folder list's folder, saved as ImportDirectory
    // Asked before each file; true stops the run there (the files not yet
    // handed to an importer count as cancelled). May be empty.
    std::function<bool()> cancel_requested;
};

struct ImportRunResult {
    bool refused = false;               // a check failed: no file was read
    QString refusal;                    // what the check found (to be shown)
    int imported = 0;                   // files read (and stored) whole
    int failed = 0;                     // files with a fault
    int stored_in_part = 0;             // of them, files whose blocks before the fault were stored
    int skipped = 0;                    // listed files that were no longer there
    int cancelled = 0;                  // listed files left when the run was cancelled
    QStringList gone;                   // their names
    int replaced = 0;                   // files imported before: their earlier readings replaced
    std::vector<ImportReport> reports;  // one per file handed to an importer or refused
    int averaged = 0;                   // averaged records stored
    int merged = 0;                     // merged records stored
    int stations_removed = 0;           // stations left without any reading, removed
    bool reduced_whole_survey = false;  // an earlier run had been cut short
    QStringList messages;               // failures of the averaging and merging
    // Shown at the end: "Data import complete" (or "Data scan complete"),
    // the counts, how many files had been imported before (their earlier
    // readings replaced), what the files read gave cause to say (each file's
    // problems, then what its importer chose), then under
    // "Files that failed:" each file with a fault and its first problem,
    // then the failures of the averaging and merging.
    QString closing_message;

    // What the window tells the user: the refusal of a refused run, else
    // the closing message alone (one box however many files failed).
    QStringList messages_for_user() const;
};

// An importer: mode, full path, the header the run prepared for the file
// (completed by the importer), status out; returns its report.
using ImporterFunction = ImportReport (*)(int mode, const QString& path,
                                          survey_db::FileHeader& header, int& ierr);
// The importer of each format code (0 to 5); empty for a format this
// program does not import. Importers of further formats register here.
extern ImporterFunction importer_for_format[6];

// The run. `mode` 0 scans, 1 imports.
ImportRunResult run_import(int mode, const ImportRunSettings& settings);

}  // namespace importer
