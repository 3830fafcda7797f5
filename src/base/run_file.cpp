#include "base/run_file.h"

#include <QSaveFile>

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
    for (const QString& line : command_lines) text += line.toUtf8() + eol;
    return text;
}

bool write_run_file(const QString& path, const QStringList& command_lines, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = run_file_text(command_lines);
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (kShellScript) {
        // Runnable by whoever may read it; the temporary file passes its
        // permissions on to the file it becomes.
        QFileDevice::Permissions p = file.permissions() | QFileDevice::ExeOwner;
        if (p & QFileDevice::ReadGroup) p |= QFileDevice::ExeGroup;
        if (p & QFileDevice::ReadOther) p |= QFileDevice::ExeOther;
        if (!file.setPermissions(p)) {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace base
