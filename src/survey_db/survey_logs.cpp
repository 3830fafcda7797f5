#include "survey_db/survey_logs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "base/output_file.h"
#include "survey_db/database_file.h"
#include "survey_db/store_internal.h"
#include "survey_db/survey_names.h"

namespace survey_db {

namespace {

// The tails SQLite gives the files it keeps beside a database.
const char* const kLogTails[] = {"-journal", "-wal", "-shm"};

// The files beside `path` that SQLite would take for the journal, log or
// shared-memory file of a database there (a link counts, whatever it leads
// to).
QStringList logs_beside(const QString& path) {
    QStringList found;
    for (const char* tail : kLogTails) {
        const QFileInfo log(path + QLatin1String(tail));
        if (log.exists() || log.isSymLink()) found << log.filePath();
    }
    return found;
}

QString refusal_naming(const QStringList& named, const QString& path) {
    return QStringLiteral(
               "cannot remove %1 beside the survey; a survey made at %2 would take it for its "
               "own journal or log. Nothing was written.")
        .arg(named.join(QStringLiteral(", ")), QDir::toNativeSeparators(path));
}

// Does the folder `fd_folder` (a process's "fd" folder under /proc) hold
// a descriptor of the file `target`?
bool holds_file(const std::string& fd_folder, const struct stat& target) {
    DIR* fds = ::opendir(fd_folder.c_str());
    if (!fds) return false;  // gone, or another user's
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((fd_folder + '/' + entry->d_name).c_str(), &st) == 0 &&
            st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

}  // namespace

bool open_in_another_process(const QString& path) {
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (const dirent* entry = ::readdir(processes)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (holds_file("/proc/" + pid + "/fd", target)) {
            found = true;
            break;
        }
    }
    ::closedir(processes);
    return found;
}

QString survey_replace_refusal(const QString& path) {
    if (const QString too_long = names::name_too_long(path, backup_path_for(path), true);
        !too_long.isEmpty())
        return too_long + QStringLiteral(". Nothing was written.");
    // A file another program keeps open is never replaced under it: it
    // would go on writing to a file no name leads to.
    if (!QFileInfo(path).isSymLink() && open_in_another_process(path))
        return QString::fromLatin1(detail::kSurveyInUse);
    return survey_logs_refusal(path);
}

QString survey_logs_refusal(const QString& path) {
    const QStringList logs = logs_beside(path);
    if (logs.isEmpty()) return {};
    const QString folder = QFileInfo(path).absolutePath();
    const bool folder_writable =
        ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    QStringList named;
    for (const QString& log : logs) {
        const QFileInfo info(log);
        const QString name = QDir::toNativeSeparators(log);
        // Never a folder of the user's, whatever its name.
        if (info.isDir() && !info.isSymLink())
            named << QStringLiteral("%1 (a folder)").arg(name);
        else if (!folder_writable)
            named << QStringLiteral("%1 (its folder is read-only)").arg(name);
    }
    return named.isEmpty() ? QString() : refusal_naming(named, path);
}

QString remove_survey_logs(const QString& path) {
    if (const QString refusal = survey_logs_refusal(path); !refusal.isEmpty()) return refusal;
    // Their survey first takes in what they hold (SQLite's own recovery,
    // safe against a crash at any point), so that the name keeps the
    // survey's last commit until the file replacing it takes the name. A
    // survey another program holds keeps them all, and its name.
    if (const QString in_use = detail::settle_replaced_survey(path); !in_use.isEmpty())
        return in_use;
    QStringList named;
    for (const QString& log : logs_beside(path)) {
        QFile file(log);
        if (!file.remove())
            named << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(log),
                                                   file.errorString());
    }
    return named.isEmpty() ? QString() : refusal_naming(named, path);
}

QString copy_survey_file(const QString& from, const QString& to) {
    const auto failure = [&to](const QString& why) { return to + QStringLiteral(": ") + why; };
    if (const QString refusal = survey_replace_refusal(to); !refusal.isEmpty()) return refusal;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return failure(in.errorString());
    // Named as a new survey's temporary file: when a crash leaves it, the
    // next open at `to` (which ends New and Save As) removes it.
    base::WriteOptions options;
    options.temporary_stem =
        QFile::encodeName(names::temporary_stem(to, names::kNewStep)).toStdString();
    base::ReplacingFile out(base::native_path(to), options);
    if (!out.write_from(in.handle()) || !out.finish())
        return failure(base::write_reason(out.result()));
    // The copy is whole; what lies beside `to` belongs to the survey it
    // replaces, or to one that is gone, and goes before the copy takes
    // the name.
    if (const QString refusal = remove_survey_logs(to); !refusal.isEmpty()) return refusal;
    if (survey_file_taking_name)
        survey_file_taking_name(QFile::decodeName(out.temporary().c_str()), to);
    if (!out.commit()) return failure(base::write_reason(out.result()));
    return {};
}

}  // namespace survey_db
