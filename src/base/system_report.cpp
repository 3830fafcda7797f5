#include "base/system_report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "base/search_path.h"
#include "outside/numlib_binding.h"
#include "outside/services.h"

namespace base {

std::vector<SystemFileRow> system_file_table() {
    return {
        {QStringLiteral(PELORIN_NUMLIB_NAME), false, 1},
        {QStringLiteral(PELORIN_PROJECTION_NAME), true, 2},
        {QStringLiteral("libQt6Core.so"), false, 3},
        {QStringLiteral("libQt6Gui.so"), false, 3},
        {QStringLiteral("libQt6Widgets.so"), false, 3},
        {QStringLiteral("libQCustomPlotQt6.so"), false, 3},
        {QStringLiteral("libproj.so"), false, 4},
        {QStringLiteral("libsqlite3.so"), false, 4},
    };
}

QString get_file_version(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? path : real).fileName();
    static const QRegularExpression re(QStringLiteral("\\.so((\\.\\d+)+)$"));
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch()) return QString();
    QStringList parts = m.captured(1).mid(1).split(QLatin1Char('.'));
    while (parts.size() < 4) parts << QStringLiteral("0");
    QStringList out;
    for (int i = 0; i < 4; ++i) out << QString::number(parts[i].toULongLong());
    return out.join(QLatin1Char('.'));
}

void get_numerical_library_version(int& first, int& second, int& third) {
    first = second = third = 0;
    // A missing library or entry leaves the zeros.
    outside::call_QND_DLL_VERSION(first, second, third);
}

int ProcessInfo(const QString&, QStringList& modules) {
    modules.clear();
    for (const QString& m : outside::loaded_modules()) modules << m;
    return modules.isEmpty() ? -1 : 0;
}

QString locate_system_file(const SystemFileRow& row) {
    // A library this process has loaded is reported where it was loaded from.
    for (const QString& m : outside::loaded_modules()) {
        const QString file = QFileInfo(m).fileName();
        if (file == row.name || file.startsWith(row.name + QLatin1Char('.'))) return m;
    }
    const QString direct = locate_app_file(row.name);
    if (!direct.isEmpty()) return direct;
    // A versioned file in the system's library folder (libproj.so.25 ...).
    for (const QString& folder : {c_library_folder(), usr_lib_folder()}) {
        const QStringList hits =
            QDir(folder).entryList({row.name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
        if (!hits.isEmpty()) return folder + QLatin1Char('/') + hits.first();
    }
    return QString();
}

QStringList system_files_report(const LibraryVersionQuery& library_version) {
    QStringList lines;
    const QString program =
        QCoreApplication::instance()
            ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
            : QStringLiteral("Pelorin");
    lines << QStringLiteral("System files for %1 Version %2.%3.%4 Date: %5")
                 .arg(program)
                 .arg(outside::version_major())
                 .arg(outside::version_minor())
                 .arg(outside::version_revision())
                 .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    lines << QString();
    lines << QStringLiteral("App Location ") + outside::program_folder();

    int a = 0, b = 0, c = 0;
    if (library_version) library_version(a, b, c);
    if (a < 1)
        lines << QStringLiteral(
            "QND DLL version not found. You need to install the latest version.");
    else
        lines << QStringLiteral("QND DLL version %1.%2").arg(b).arg(c);

    int group = 0;
    for (const SystemFileRow& row : system_file_table()) {
        if (row.group != group) {
            lines << QString();
            group = row.group;
        }
        const QString path = locate_system_file(row).trimmed();
        if (path.isEmpty()) {
            lines << row.name + QStringLiteral("    File not found");
            continue;
        }
        QString line = row.name + QStringLiteral("    Path:  ") + path;
        const QString version = get_file_version(path);
        line += version.isEmpty() ? QStringLiteral(" Version:  N/A")
                                  : QStringLiteral(" Version:  ") + version;
        line += QStringLiteral(" Size:  ") + QString::number(QFileInfo(path).size());
        const bool loaded = outside::module_loaded(path);
        if (row.control) {
            if (loaded) line += QStringLiteral(" OCX is loaded");
        } else {
            // Only this process is asked; nothing is loaded to test it.
            line +=
                loaded ? QStringLiteral(" DLL is loaded") : QStringLiteral(" DLL is not loaded");
        }
        lines << line;
    }

    QStringList modules;
    if (ProcessInfo(program, modules) == 0) {
        lines << QString() << QStringLiteral("Program Modules for ") + program << QString();
        lines << modules;
    }
    return lines;
}

}  // namespace base
