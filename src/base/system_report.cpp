/*
 * Builds a text report on a table of libraries, one row at a time. system_files_report has
 * locate_system_file find the file, reads a version from the file's name, adds the size, and for
 * ordinary libraries finds out whether they load. Failed test loads go to the messages and the
 * report goes on, but a failed lookup returns at once, leaving the lines written so far and no
 * module list. The list of loaded modules is taken last, after the test loads have been released.
 */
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

// Rows of one group must stay together, because the report puts a blank line wherever the group
// number changes.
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
    // Following links matters here, since a plain "libfoo.so" is often a link to the file whose
    // name carries the version. canonicalFilePath is empty for a file that does not exist, and the
    // given path is then used.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? path : real).fileName();
    static const QRegularExpression re(QStringLiteral("\\.so((\\.\\d+)+)$"));
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch()) return QString();
    QStringList parts = m.captured(1).mid(1).split(QLatin1Char('.'));
    while (parts.size() < 4) parts << QStringLiteral("0");
    QStringList out;
    // Going through a number removes leading zeros, so "07" becomes "7".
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
    if (outside::get_os_platform() != 2) return -1;
    for (const QString& m : outside::loaded_modules()) modules << m;
    return modules.isEmpty() ? -1 : 0;
}

// Tries the loaded modules first, then the folders and PATH, and last the versioned names, so a
// copy in use wins over another copy on disk.
QString locate_system_file(const SystemFileRow& row, QString* failure) {
    if (failure) failure->clear();
    // A library this process has loaded is reported where it was loaded from.
    for (const QString& m : outside::loaded_modules()) {
        const QString file = QFileInfo(m).fileName();
        // The added dot lets "libproj.so" match "libproj.so.25" without matching a longer name
        // such as "libproj.sox".
        if (file == row.name || file.startsWith(row.name + QLatin1Char('.'))) return m;
    }
    const QString direct = locate_app_file(row.name, failure);
    // A failed look ends the search here too; a plain miss goes on to the versioned names.
    if (!direct.isEmpty() || (failure && !failure->isEmpty())) return direct;
    // A versioned file in the system's library folder (libproj.so.25 ...).
    for (const QString& folder : {c_library_folder(), usr_lib_folder()}) {
        // The order is by text, not by number: of "libproj.so.10" and "libproj.so.9" the first hit
        // is "libproj.so.10".
        const QStringList hits =
            QDir(folder).entryList({row.name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
        if (!hits.isEmpty()) return folder + QLatin1Char('/') + hits.first();
    }
    return QString();
}

namespace {

// " DLL is loaded", or the outcome of a test load of the library at `path`,
// which is released again before this returns.
QString library_load_state(const SystemFileRow& row, const QString& path, QStringList& messages) {
    // A library already in the process needs no test load.
    if (outside::module_loaded(path)) return QStringLiteral(" DLL is loaded");
    QString error;
    void* handle = outside::test_load_library(path, error);
    if (!handle) {
        messages << QStringLiteral(" Loadlib error return for ") + row.name +
                        QStringLiteral(" : ") + error;
        return QStringLiteral(" DLL cannot be loaded");
    }
    // Balances the test load, so that the report does not itself keep the library loaded and add
    // it to the module list taken afterwards.
    outside::free_library(handle);
    return QStringLiteral(" DLL can be loaded");
}

}  // namespace

SystemFilesReport system_files_report(const LibraryVersionQuery& library_version,
                                      const std::vector<SystemFileRow>& files) {
    SystemFilesReport report;
    QStringList& lines = report.lines;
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

    // The zeros stand when no query was given or the query leaves them, and a first number below 1
    // is reported as not found. Otherwise the second and third numbers are printed: 1, 2, 60 gives
    // "2.60".
    int a = 0, b = 0, c = 0;
    if (library_version) library_version(a, b, c);
    if (a < 1)
        lines << QStringLiteral(
            "QND DLL version not found. You need to install the latest version.");
    else
        lines << QStringLiteral("QND DLL version %1.%2").arg(b).arg(c);

    // Starting at 0, which no group of the standard table uses, puts a blank line before the first
    // row as well.
    int group = 0;
    for (const SystemFileRow& row : files) {
        if (row.group != group) {
            lines << QString();
            group = row.group;
        }
        QString failure;
        const QString path = locate_system_file(row, &failure).trimmed();
        if (!failure.isEmpty()) {
            // The report stops at a file that could not be looked for.
            report.messages << QStringLiteral("An error occurred while locating the file: ") +
                                   row.name + QLatin1Char(' ') + failure;
            return report;
        }
        if (path.isEmpty()) {
            lines << row.name + QStringLiteral("    File not found");
            continue;
        }
        QString line = row.name + QStringLiteral("    Path:  ") + path;
        const QString version = get_file_version(path);
        line += version.isEmpty() ? QStringLiteral(" Version:  N/A")
                                  : QStringLiteral(" Version:  ") + version;
        line += QStringLiteral(" Size:  ") + QString::number(QFileInfo(path).size());
        // A control is not test-loaded; when it is not in the process its line simply ends after
        // the size.
        if (row.control) {
            if (outside::module_loaded(path)) line += QStringLiteral(" OCX is loaded");
        } else {
            line += library_load_state(row, path, report.messages);
        }
        lines << line;
    }

    if (ProcessInfo(program, report.modules) == 0) {
        lines << QString() << QStringLiteral("Program Modules for ") + program << QString();
        lines << report.modules;
    }
    return report;
}

}  // namespace base
