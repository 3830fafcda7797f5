// The journal, log and shared-memory files SQLite keeps beside a survey
// ("<name>-journal", "<name>-wal", "<name>-shm") belong to the survey file
// they lie beside. A program killed while it wrote leaves them there, with
// transactions that only its own file can take. When that survey is
// replaced they go with it, and no survey is made or copied where a survey
// that is gone left them: SQLite would take them for the new file's own
// and play them into it.
#pragma once

#include <QString>

namespace survey_db {

// Why a survey may not be made or copied at `path` (New Database, Save
// Database As), found without changing anything: the name, or its
// backup's, is too long for the folder (survey_names.h); the file there is
// open in another program ("the survey is in use by another program; close
// it there first"), whose later commits would be lost with the file
// replaced under it; or the journal, log or shared-memory files beside it
// cannot all be removed (survey_logs_refusal). Empty when none of these
// holds.
QString survey_replace_refusal(const QString& path);

// Another process has the file at `path` open (its name or another name of
// the same file). Only processes of this user can be seen; a survey that
// another user's program holds is found by SQLite's locks when it is
// settled (remove_survey_logs).
bool open_in_another_process(const QString& path);

// Why the journal, log or shared-memory files beside the survey path
// `path` cannot all be removed (one is a folder, or the folder may not be
// written), naming each; empty when none lies there or all can go. Nothing
// is changed.
QString survey_logs_refusal(const QString& path);

// Removes the journal, log and shared-memory files beside `path`, after
// the survey at `path`, when there is one, was settled with them (its
// journal rolled back or its log played in), so that the name holds that
// survey with its last commit until a new file takes the name. A survey
// that cannot be settled (damaged) loses them all the same. Returns the
// message naming those that cannot be removed, or saying that the survey
// is in use by another program (SQLite's locks tell), and none is removed
// then; else an empty text.
QString remove_survey_logs(const QString& path);

// Copies the closed survey file `from` (a single file, no log beside it)
// to `to`. The copy is made beside `to` and takes its name only once it is
// whole, after the journal, log and shared-memory files beside `to` were
// removed; an earlier file at `to` is replaced in one rename over it. The
// temporary file is named as a new survey's ("<name>~pelorin-new." and
// eight letters and digits), which the next open at `to` removes when a
// crash left it. A name that is a symbolic link is refused, and so is one
// survey_replace_refusal refuses. Returns the failure message, naming `to`
// or the files that could not be removed (nothing is written then), else
// an empty text.
QString copy_survey_file(const QString& from, const QString& to);

}  // namespace survey_db
