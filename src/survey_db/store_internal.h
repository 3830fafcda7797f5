// Shared between the store's own sources: the state of the file store that
// store_header_block begins, and the names of a survey's temporary files.
#pragma once

#include <QString>

namespace survey_db::detail {

// A file's transaction is open.
bool file_store_pending();
// A step of the current file failed: its transaction was rolled back and
// the remaining steps of the file do nothing.
bool file_store_failed();
// Rolls the current file back and marks it failed (no message).
void fail_file_store();
// Commits a pending file store that has not failed (before the survey is
// closed) and forgets the file. Returns the failure message when the commit
// failed, else an empty text.
QString settle_file_store();
// Forgets every file store without touching the database (state reset).
void reset_file_store();

// What a survey that another program holds is told by.
inline constexpr char kSurveyInUse[] =
    "the survey is in use by another program; close it there first";

// Brings the survey about to be replaced at `path` to one file, its
// journal rolled back or its log played in by SQLite, so that once the
// journal and logs beside it are removed the name still holds the survey
// with its last commit. Does nothing where no file, or a symbolic link,
// has the name; a file SQLite cannot settle (damaged, or no survey) is
// left as it is. Returns kSurveyInUse when another program holds the
// survey (its journal and logs must stay then), else an empty text.
QString settle_replaced_survey(const QString& path);

}  // namespace survey_db::detail
