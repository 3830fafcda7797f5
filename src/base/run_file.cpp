/*
 * Builds the text of a start script and passes it to write_file_replacing. One compile-time
 * switch, kShellScript, sets the name's ending, the line ends, the "#!" line and the run bit, so
 * they agree.
 */
#include "base/run_file.h"

#include "base/output_file.h"

namespace base {

namespace {

#ifdef Q_OS_WIN
constexpr bool kShellScript = false;
#else
constexpr bool kShellScript = true;
#endif

}  // namespace

QString run_file_name(const QString& stem) {
    return stem + QLatin1String(kShellScript ? ".sh" : ".bat");
}

QByteArray run_file_text(const QStringList& command_lines) {
    const QByteArray eol = kShellScript ? QByteArray("\n") : QByteArray("\r\n");
    QByteArray text;
    if (kShellScript) text += "#!/bin/sh" + eol;
    // Lines go in unchanged, so any quoting must already be done.
    for (const QString& line : command_lines) text += line.toUtf8() + eol;
    return text;
}

bool write_run_file(const QString& path, const QStringList& command_lines, QString& error) {
    // Runnable by whoever may read it.
    return write_file_replacing(path, run_file_text(command_lines), error,
                                WriteOptions{.runnable = kShellScript});
}

}  // namespace base
