// The names of the files the program makes beside a survey.
//
// Temporary files are "<name>~pelorin-<step>." and eight letters and digits
// (base::kTemporaryTailLength of base::kTemporaryTailCharacters). A person
// gives no file such a name, so the next open of the survey may remove what
// a killed process left by it. Every name leaves room for the journal
// SQLite may keep beside it ("-journal", the longest of its tails).
//
// A survey's name may be too long for that: a file name holds at most 255
// bytes (the folder's own limit, in the file system's encoding), and a
// survey may take up to 247 of them, leaving room for its own journal. A
// name that would not fit is made shorter: the survey's name is cut (at a
// whole character) and "~pelorin-<step>-" is followed by sixteen
// hexadecimal digits of a hash of the whole name, then the usual dot and
// tail. The next open of that survey makes the same name again, and no
// other survey's open takes it for its own: another survey's full name
// ends in the step's letters where this one has hexadecimal digits, and
// another survey's cut name carries its own hash.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace survey_db::names {

// SQLite's journal tail, the longest it puts after a database's name.
inline constexpr int kJournalTailBytes = 8;

// The steps that make temporary files beside a survey ("copy" beside its
// backup).
inline constexpr char kNewStep[] = "new";
inline constexpr char kCompactStep[] = "compact";
inline constexpr char kRecoveryStep[] = "recovery";
inline constexpr char kCopyStep[] = "copy";

// The bytes `name` (a file name, no folder) takes on the disk.
int name_bytes(const QString& name);

// The longest file name the folder `folder` takes, in bytes (255 where the
// system does not say).
int longest_name(const QString& folder);

// The stem, without its folder, of the temporary files of `step` beside
// `path`; the random tail follows.
QString temporary_stem(const QString& path, const char* step);

// The name, with its folder, of the whole copy of the survey at `path` that
// an open keeps while SQLite recovers the survey ("<name>~pelorin-before-
// recovery"); the copies of its journal and log take SQLite's tails after
// it. It is removed once the recovered survey passes its check, by this
// open or, after a crash, by a later one.
QString recovery_copy(const QString& path);

// The name, with its folder, under which the copy before recovery stays
// when the recovered survey fails its check: "<name>.before-recovery", and
// ".2", ".3", ... after it for the `k`-th beside earlier ones (the name cut
// where it would not fit with a journal's tail after it). Never removed by
// the program.
QString failed_recovery_copy(const QString& path, int k);

// Matches the names of the temporary files of the survey at `path` (and of
// its backup `backup`), with any tail SQLite gives a file beside them.
QRegularExpression leftover_pattern(const QString& path, const QString& backup);

// Why a survey cannot be made or opened at `path`: its name, or its
// backup's, is too long for the folder; with `journal_room` (a survey the
// program makes) the survey's name must leave room for its journal.
// Empty when they fit.
QString name_too_long(const QString& path, const QString& backup, bool journal_room);

}  // namespace survey_db::names
