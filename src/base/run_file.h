// Run files: the small scripts the program writes for the user to start an
// outside program (rho+, Occam2D) on the files it prepared. On Linux a run
// file is a POSIX shell script: "<stem>.sh", "#!/bin/sh" as its first line,
// LF line ends, the run bit set. A Windows build writes "<stem>.bat" with
// CR LF line ends. Every caller goes through these helpers, so the choice is
// made in one place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace base {

// The run file's name for `stem` ("tmd_run" -> "tmd_run.sh").
QString run_file_name(const QString& stem);

// The run file's bytes for the command lines, one line each, in order.
QByteArray run_file_text(const QStringList& command_lines);

// Writes the run file at `path` through the replacing writer: the new
// content replaces an older file whole, or the older file stays untouched
// when the write fails. The run bits follow the read bits (mode 0777 less
// the umask). False, with `error` set to the system's description, on
// failure.
bool write_run_file(const QString& path, const QStringList& command_lines, QString& error);

}  // namespace base
