/*
 * Writes diagnostic lines to a text file, opening and closing it on each call so that no handle is
 * kept between lines. The level, the path and the line counter are shared program state, read
 * afresh every time.
 */
#include "base/debug_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "base/state.h"
#include "outside/services.h"

namespace base {

void (*debug_log_viewer)(const QString& line) = nullptr;

QString debug_log_file() {
    if (!debug_log_path.isEmpty()) return debug_log_path;
    return outside::user_data_folder() + QStringLiteral("/Pelorin_debug.log");
}

void debug_log(int mode, const QString& text) {
    if (debug_level <= 0) return;
    const QString path = debug_log_file();
    // Starting a new log replaces the file but leaves debug_line_number alone, so numbering
    // carries on from its current value.
    if (mode == -1) {
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return;
        const QString program =
            QCoreApplication::instance()
                ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                : QStringLiteral("Pelorin");
        const QString now =
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        f.write((QStringLiteral("Debug for ") + program + QStringLiteral(" started at : ") + now +
                 QStringLiteral("\r\n"))
                    .toUtf8());
        return;
    }
    // The counter advances even if the file then cannot be opened, and the viewer still gets the
    // line.
    ++debug_line_number;
    const QString line = QString::number(debug_line_number) + QStringLiteral(" : ") + text;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((line + QStringLiteral("\r\n")).toUtf8());
    if (debug_level >= 2 && debug_log_viewer) debug_log_viewer(line);
}

}  // namespace base
