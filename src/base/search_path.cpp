/*
 * Searches fixed folders and the PATH for files, handing back a full path or the reason a place
 * could not be looked at. The directories of PATH are kept in one global list, which both PATH
 * lookups fill when they find it empty, so an empty PATH is read again at the next lookup.
 * find_file_in_path asks the numerical library first and uses the local search as its fallback and
 * as its source of reasons.
 */
#include "base/search_path.h"

#include <QDir>
#include <QFileInfo>

#include "outside/file_utility.h"
#include "outside/numlib_binding.h"
#include "outside/services.h"

namespace base {

QStringList search_directories;

void reset_search_directories() { search_directories.clear(); }

QString split_path_value(const QString& path_value) {
    // Clearing first makes a repeated call replace the list, and leaves the count 0 when the value
    // is empty.
    search_directories.clear();
    if (path_value.isEmpty()) {
        return QStringLiteral("The path is undefined");
    }
    // "/usr/bin::/opt/" becomes "/usr/bin/", "/" and "/opt/", so lookups can append a file name
    // directly.
    for (QString entry : path_value.split(QLatin1Char(':'))) {
        // An empty entry stands for the root folder.
        if (!entry.endsWith(QLatin1Char('/'))) entry += QLatin1Char('/');
        search_directories << entry;
    }
    return {};
}

namespace {

// Whether `candidate` is an existing file; false with `failure` set when it
// could not be looked at.
bool candidate_exists(const QString& candidate, QString* failure) {
    QString why;
    const bool found = outside::look_for_file(candidate, why);
    if (failure) *failure = why;
    return found;
}

bool failed(const QString* failure) { return failure && !failure->isEmpty(); }

}  // namespace

QString split_path_variable() { return split_path_value(QString::fromLocal8Bit(qgetenv("PATH"))); }

int search_path_for_file(const QString& file_name, QString& full_path, QString* failure) {
    full_path.clear();
    if (failure) failure->clear();
    if (search_directories_count() == 0) split_path_variable();
    if (search_directories_count() == 0) return 0;
    QString first_failure;
    for (const QString& dir : search_directories) {
        const QString candidate = dir + file_name;
        QString why;
        if (outside::look_for_file(candidate, why)) {
            full_path = candidate;
            return static_cast<int>(full_path.size());
        }
        // A fresh `why` for each directory keeps one place's reason from being taken for
        // another's; later reasons do not replace the first.
        if (first_failure.isEmpty()) first_failure = why;
    }
    if (failure) *failure = first_failure;
    return 0;
}

QString c_library_folder() {
    for (const QString& m : outside::loaded_modules()) {
        const QString name = QFileInfo(m).fileName();
        // The character after "libc" matters: "libc.so.6" and "libc-2.31.so" match, "libcrypto.so"
        // does not.
        if (name.startsWith(QStringLiteral("libc.so")) || name.startsWith(QStringLiteral("libc-")))
            return QFileInfo(m).absolutePath();
    }
    return QStringLiteral("/usr/lib");
}

QString usr_lib_folder() { return QStringLiteral("/usr/lib"); }

QString locate_app_file(const QString& file_name, QString* failure) {
    if (failure) failure->clear();
    const QStringList folders = {outside::program_folder(), c_library_folder(), usr_lib_folder(),
                                 QDir::currentPath()};
    for (const QString& f : folders) {
        const QString candidate = f + QLatin1Char('/') + file_name;
        if (candidate_exists(candidate, failure)) return candidate;
        if (failed(failure)) return QString();
    }
    if (search_directories_count() == 0) split_path_variable();
    for (const QString& dir : search_directories) {
        const QString candidate = dir + file_name;
        if (candidate_exists(candidate, failure)) return candidate;
        if (failed(failure)) return QString();
    }
    return QString();
}

int find_file_in_path(QString& file_name, QString& path_buffer, QString* failure) {
    if (failure) failure->clear();
    QByteArray buffer = path_buffer.toLocal8Bit();
    // Blanks bring the buffer to at least 256 bytes before the call: 10 bytes get 246 more. The
    // trim after a hit takes leftover padding off again.
    if (buffer.size() < 256) buffer.append(QByteArray(256 - buffer.size(), ' '));
    int found = 0;
    QString full;
    if (outside::call_FINDFILEINPATH(file_name, buffer, found)) {
        path_buffer =
            found > 0 ? outside::trim_at_nul(QString::fromLocal8Bit(buffer)).trimmed() : QString();
        // Run for its failure text alone: the path in `full` is dropped and the library's result
        // is still returned.
        if (found <= 0 && failure) search_path_for_file(file_name, full, failure);
        return found;
    }
    // The library could not be had: search the PATH ourselves.
    const int n = search_path_for_file(file_name, full, failure);
    path_buffer = full;
    return n;
}

}  // namespace base
