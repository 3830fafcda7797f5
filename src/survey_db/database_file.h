// Creating, opening and closing the survey file.
//
// A survey file keeps the extension ".mdb"; its backup is the file of the
// same base name with ".bak" beside it. A survey named through a symbolic
// link is opened as the real file: the backup, the compaction and the
// rename all happen beside it, and the link stays a link. Opening never
// puts the survey at risk: a survey the user may not write (or whose folder
// is read-only) is refused before anything is done; a journal or
// write-ahead log that a program killed while it wrote left beside the file
// is settled into it by SQLite first, after the survey and the log were
// copied aside ("<name>~pelorin-before-recovery" and that name with the
// log's tail), a copy that goes once the settled survey passes SQLite's
// quick check, and otherwise stays as "<name>.before-recovery" (the
// message names it). A copy an open killed during its recovery left is
// kept by the next open in place of a new one, and goes once a check
// passes. The file is checked (the tables and the columns of each, and
// SQLite's quick check). A
// survey whose free pages (left by deleted rows) make up a twentieth of the
// file or more, or one an older version wrote, is compacted into a temporary
// file that is brought up to date (the coordinate-system table and the
// look-up indexes it lacks added, old component names renamed), the backup
// is made of the settled file,
// and only then does the compacted file replace the survey. Any other survey
// stays where it is and the backup is a copy of it, on the disk before it
// replaces the older backup. A failure at any step reports once, leaves the
// survey file as it was and leaves no survey open. Temporary files a killed
// command left at the name are removed by the next open, whether or not it
// then refuses the file, and an open that runs whole leaves none of its
// own. Names too long for the folder are shortened (survey_names.h).
#pragma once

#include <QString>

namespace survey_db {

// Creates a new, empty survey file at `path` with its eight tables, their
// six primary indexes and the look-up indexes (schema.h), and closes it
// again. `status` (set to 0 by the caller) becomes -1
// on failure: when the file itself could not be made (a folder that does
// not exist, for one) with an empty text returned and `file_failure`, when
// given, saying why; otherwise with the text
// "An error occured while creating the database: " and the engine's
// description (or why the name was refused, survey_replace_refusal)
// returned for the window to show. Nothing is left behind on
// failure: the tables are made in a temporary file ("<name>~pelorin-new."
// and eight letters and digits, which the next open at the path removes
// when a crash left it) that is moved into place when complete. An
// existing file at the path is overwritten only with `replace_existing`
// (the user agreed): the new file then takes its name in one rename over
// it, so that the name holds the old file or the new one at every instant.
// A journal, log or shared-memory file beside the path (the old survey's,
// or left by a survey that is gone) is removed before the new file takes
// the name, the old survey having taken in what they hold first, so that
// until then the name holds it with its last commit; when one cannot be
// removed, nothing is made and the message names it (survey_logs.h).
QString create_database(const QString& path, int& status, bool replace_existing = false,
                        QString* file_failure = nullptr);

// When set, called just before a complete new survey or copy of a survey
// (the file `temporary`) takes the name `path`, after the journal and logs
// beside `path` were removed. Tests see there what the name holds at that
// instant, or end the command there as a crash would.
extern void (*survey_file_taking_name)(const QString& temporary, const QString& path);

// When set, called once the copy of the survey at `path` kept before its
// recovery has its name, just before SQLite recovers the survey. Tests end
// the open there as a crash would.
extern void (*survey_recovery_beginning)(const QString& path);

// Opens the survey at `path` (see above): settles a journal or log beside
// it, checks the file, compacts and upgrades it where needed, writes the
// backup, replaces the survey by the compacted file if one was made and
// opens it as `survey_database` with
// `database_open` set. Returns an empty text on success, else the message
// to show: "This database does not have the required form" (fewer than six
// of the seven survey tables) or "An error occurred while opening the
// database: " followed by what was wrong (a read-only file or folder, a
// table or the columns a table lacks, a damaged file, the engine's
// description); no survey is then open, and the file is as it was (but for
// what SQLite's own recovery settled into it, when the message names the
// copy kept from before).
// The window steps of opening (caption, menus, recent files, coordinate
// system, plan map) belong to the main window.
QString open_database(const QString& path);

// Why the file at `path` cannot be opened as a survey, found without
// changing the file or the open survey: the message open_database would
// give for a file that is missing, read-only (or in a read-only folder),
// no database at all, without the survey tables or lacking columns of them
// (the real file, where `path` is a symbolic link). Empty when none of
// these holds (the open may still fail, on a damaged file for one). The
// temporary files killed commands left at the name go first, as an open
// removes them.
QString survey_file_refusal(const QString& path);

// Closes the open survey; status 0. With no survey open it does nothing.
// `database_open` stays set; the caller clears it.
void close_database(int& status);

// Commits a pending file store, returns the survey file to a single file
// (no log beside it) and closes `survey_database`; `database_open` is left
// to the caller. Returns the failure message of a pending file store whose
// commit failed, else an empty text.
QString close_survey_connection();

// Settles a journal or write-ahead log beside the closed survey at `path`
// (the real file, where `path` is a link) into the file (SQLite rolls back
// or checkpoints), so that the file alone holds the survey and can be
// copied; a copy of both is kept aside as the open keeps it. Returns the
// failure message (the survey in use by another program, or damaged after
// the settling, naming the copy kept), else an empty text.
QString settle_survey_file(const QString& path);

// The backup name of a survey path: the same folder and base name with the
// extension ".bak" (D:/Survey/Line5.mdb gives D:/Survey/Line5.bak).
QString backup_path_for(const QString& path);

}  // namespace survey_db
