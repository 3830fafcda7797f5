#include "survey_db/database_file.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "survey_db/schema.h"
#include "survey_db/state.h"
#include "survey_db/store_internal.h"

namespace survey_db {

namespace {

const QString kCreateFailed = QStringLiteral("An error occured while creating the database: ");
const QString kOpenFailed = QStringLiteral("An error occurred while opening the database: ");
const QString kNotSurvey = QStringLiteral("This database does not have the required form");

std::filesystem::path fs_path(const QString& p) { return std::filesystem::path(p.toStdString()); }

// Reserves a new, empty file beside `path` and returns its name (empty when
// the folder cannot take one).
QString reserve_temp_beside(const QString& path, const QString& tag) {
    const QFileInfo info(path);
    QTemporaryFile tmp(info.absolutePath() + '/' + info.fileName() + '.' + tag + ".XXXXXX");
    tmp.setAutoRemove(false);
    if (!tmp.open()) return {};
    const QString name = tmp.fileName();
    tmp.close();
    return name;
}

// Removes a temporary file and the journal SQLite may have left beside it.
void remove_temp(const QString& name) {
    if (name.isEmpty()) return;
    QFile::remove(name);
    for (const char* tail : {"-journal", "-wal", "-shm"}) QFile::remove(name + tail);
}

// Replaces `target` by `source` in one rename.
void replace_file(const QString& source, const QString& target) {
    std::error_code ec;
    std::filesystem::rename(fs_path(source), fs_path(target), ec);
    if (ec) throw DbError("cannot replace " + target.toStdString() + ": " + ec.message(), 0);
}

// Names of the tables of an open file.
std::set<std::string> table_names(Database& db) {
    std::set<std::string> names;
    Statement st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.step()) names.insert(st.get_text(0).trimmed().toStdString());
    return names;
}

// The permissions the user's umask gives any new file (a temporary file is
// made readable by its owner only).
QFile::Permissions new_file_permissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR) p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) p |= QFile::ReadGroup;
    if (mode & S_IWGRP) p |= QFile::WriteGroup;
    if (mode & S_IROTH) p |= QFile::ReadOther;
    if (mode & S_IWOTH) p |= QFile::WriteOther;
    return p;
}

}  // namespace

QString backup_path_for(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = info.path();
    return (folder.isEmpty() ? QString() : folder + '/') + base + QStringLiteral(".bak");
}

QString create_database(const QString& path, int& status) {
    if (path.isEmpty() || QFileInfo::exists(path)) {
        status = -1;
        return {};
    }
    // The file itself: a temporary beside the target. When the folder cannot
    // take it, creation failed before any table, and no message is shown.
    const QString temp = reserve_temp_beside(path, QStringLiteral("new"));
    if (temp.isEmpty()) {
        status = -1;
        return {};
    }
    try {
        Database db;
        db.open(temp, Database::Mode::ReadWrite);
        {
            Transaction tr(db);
            for (const auto& table : survey_tables()) {
                db.exec(create_table_sql(table));
                const std::string index = create_index_sql(table);
                if (!index.empty()) db.exec(index);
            }
            tr.commit();
        }
        db.close();
        QFile::setPermissions(temp, new_file_permissions());
        // Never over a file that appeared in the meantime.
        if (!QFile::rename(temp, path))
            throw DbError("cannot create " + path.toStdString() +
                              ": the file exists or the folder refused it",
                          0);
    } catch (const DbError& e) {
        remove_temp(temp);
        status = -1;
        return kCreateFailed + e.description();
    }
    return {};
}

QString open_database(const QString& path) {
    close_survey_connection();
    database_open = false;
    if (!QFileInfo(path).isFile())
        return kOpenFailed + QStringLiteral("the file %1 does not exist").arg(path);

    QString compact;
    QString backup_temp;
    try {
        // 1. Check the file as it stands, read-only: an engine failure (not
        //    a database, damaged) or a missing table ends here untouched.
        {
            Database src;
            src.open(path, Database::Mode::ReadOnly);
            const auto names = table_names(src);
            int matched = 0;
            for (const auto& required : required_table_names())
                if (names.count(required)) ++matched;
            if (matched < 6) return kNotSurvey;

            // 2. Compact into a new file beside the survey.
            compact = reserve_temp_beside(path, QStringLiteral("compact"));
            if (compact.isEmpty())
                throw DbError("cannot write a temporary file in the survey's folder", 0);
            // Reading the old file through memory mapping and a larger page
            // cache roughly halves the time a large survey takes to copy.
            src.exec("PRAGMA mmap_size = 2147483647");
            src.exec("PRAGMA cache_size = -65536");
            Statement vac = src.prepare("VACUUM INTO ?");
            vac.bind_all(compact);
            vac.run();
        }

        // 3. Bring the compacted copy up to date and check that every table
        //    the program reads can be read.
        {
            Database db;
            db.open(compact, Database::Mode::ReadWrite);
            const auto names = table_names(db);
            Transaction tr(db);
            // Old surveys named two components "Ex" and "Ey": one pass over
            // the readings renames both.
            db.exec("PRAGMA mmap_size = 2147483647");
            db.exec(
                "UPDATE ReadingsDataTable SET DataType = CASE DataType "
                "WHEN 'Ex' THEN 'ExHy' ELSE 'EyHx' END WHERE DataType IN ('Ex', 'Ey')");
            if (!names.count(kProjectionTable)) create_table(db, *find_table(kProjectionTable));
            tr.commit();
            for (const auto& table : survey_tables()) {
                db.prepare(std::string("SELECT * FROM ") + table.name + " LIMIT 0").run();
            }
            db.close();
        }

        // 4. The backup: a copy of the survey as it was, then the compacted
        //    file takes the survey's place in one rename.
        const QString backup = backup_path_for(path);
        backup_temp = reserve_temp_beside(backup, QStringLiteral("copy"));
        if (backup_temp.isEmpty()) throw DbError("cannot write the backup beside the survey", 0);
        QFile::remove(backup_temp);
        // The survey file itself is never written here (it is replaced
        // whole), so the backup can share its data through a second name;
        // where the file system has no such names, it is copied.
        std::error_code link_error;
        std::filesystem::create_hard_link(fs_path(path), fs_path(backup_temp), link_error);
        if (link_error && !QFile::copy(path, backup_temp))
            throw DbError("cannot copy the survey to " + backup.toStdString(), 0);
        replace_file(backup_temp, backup);
        backup_temp.clear();
        QFile::setPermissions(compact, QFile::permissions(path));
        replace_file(compact, path);
        compact.clear();

        // 5. Open the survey. While it is open it keeps a write-ahead log, so
        //    that each stored file commits without waiting for the disk;
        //    closing folds the log back into the one survey file.
        survey_database.open(path, Database::Mode::ReadWrite);
        survey_database.exec("PRAGMA journal_mode = WAL");
        survey_database.exec("PRAGMA synchronous = NORMAL");
        database_open = true;
    } catch (const DbError& e) {
        remove_temp(compact);
        remove_temp(backup_temp);
        survey_database.close();
        database_open = false;
        return kOpenFailed + e.description();
    }
    return {};
}

void close_database(int& status) {
    status = 0;
    if (!database_open) return;
    close_survey_connection();
}

QString close_survey_connection() {
    const QString failure = detail::settle_file_store();
    if (survey_database.is_open()) {
        try {
            survey_database.exec("PRAGMA journal_mode = DELETE");
        } catch (const DbError&) {
            // The log stays beside the file and is folded in at the next open.
        }
    }
    survey_database.close();
    return failure;
}

}  // namespace survey_db
