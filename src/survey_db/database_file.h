// Creating, opening and closing the survey file.
//
// A survey file keeps the extension ".mdb"; its backup is the file of the
// same base name with ".bak" beside it. Opening never puts the survey at
// risk: the file is checked first, compacted into a temporary file that is
// brought up to date, the backup is written as a copy, and only then does
// the compacted file replace the survey. A failure at any step reports
// once, leaves the survey file as it was and leaves no survey open.
#pragma once

#include <QString>

namespace survey_db {

// Creates a new, empty survey file at `database_path` with its eight tables
// and six indexes, and closes it again. `status` (set to 0 by the caller)
// becomes -1 on failure: when the file itself could not be made (a folder
// that does not exist, for one) without a message, otherwise after the
// message "An error occured while creating the database: " and the engine's
// description. Nothing is left behind on failure: the tables are made in a
// temporary file that is moved into place when complete. An existing file
// at the path is never overwritten.
void create_database(int& status);

// Opens the survey at `database_path` (see above). On success `survey_database`
// is open, `database_open` set, the survey menus shown, the survey's folder
// recorded as the current folder, the main window's caption "PLN DATABASE "
// followed by the path, the path put first in the recent files and the site
// map drawn. On failure `status` becomes -1 after one message:
// "This database does not have the required form" (fewer than six of the
// seven survey tables) or "An error occurred while opening the database: "
// followed by the engine's description; the file is left untouched and
// every survey state is closed.
void open_database(int& status);

// Closes the open survey and hides the survey menus; status 0. With no
// survey open it does nothing. `database_open` stays set; the caller clears it.
void close_database(int& status);

// Commits a pending file store, returns the survey file to a single file
// (no log beside it) and closes `survey_database`; `database_open` is left
// to the caller.
void close_survey_connection();

// The backup name of a survey path: the same folder and base name with the
// extension ".bak" (D:/Survey/Line5.mdb gives D:/Survey/Line5.bak).
QString backup_path_for(const QString& path);

// The database steps of the open without the main window: checks the file,
// compacts and upgrades it, writes the backup, replaces the survey and
// opens it as `survey_database`. Returns an empty text on success, else the
// message that open_database shows.
QString open_survey_file(const QString& path);

}  // namespace survey_db
