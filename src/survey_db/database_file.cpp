#include "survey_db/database_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "base/replacing_file.h"
#include "survey_db/schema.h"
#include "survey_db/state.h"
#include "survey_db/store_internal.h"
#include "survey_db/survey_logs.h"
#include "survey_db/survey_names.h"

namespace survey_db {

namespace {

const QString kCreateFailed = QStringLiteral("An error occured while creating the database: ");
const QString kOpenFailed = QStringLiteral("An error occurred while opening the database: ");
const QString kNotSurvey = QStringLiteral("This database does not have the required form");

std::filesystem::path fs_path(const QString& p) { return std::filesystem::path(p.toStdString()); }

// Reserves a new, empty file named by the stem of `step` beside `path` and
// returns its name (empty when the folder cannot take one; `why`, when
// given, then says why in the system's words).
QString reserve_temp_beside(const QString& path, const char* step, QString* why = nullptr) {
    const std::string stem =
        QFile::encodeName(QFileInfo(path).absolutePath() + '/' + names::temporary_stem(path, step))
            .toStdString();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = QFile::decodeName(base::temporary_name_from(stem).c_str());
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
        if (file.exists()) continue;  // taken: another name
        if (why) *why = file.errorString();
        return {};  // the folder refuses
    }
    if (why) *why = QStringLiteral("no free name for a temporary file");
    return {};
}

// Removes a temporary file and the journal SQLite may have left beside it.
void remove_temp(const QString& name) {
    if (name.isEmpty()) return;
    QFile::remove(name);
    for (const char* tail : {"-journal", "-wal", "-shm"}) QFile::remove(name + tail);
}

// Removes what an open or a creation killed half-way left beside the
// survey: its temporary copies and their journals, recognised by the
// store's own stems and tail, and nothing else. Hidden files count: a
// survey may be one.
void remove_leftovers(const QString& path) {
    const QFileInfo info(path);
    const QDir folder(info.absolutePath());
    if (!folder.exists()) return;
    const QRegularExpression pattern = names::leftover_pattern(path, backup_path_for(path));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isDir() || !pattern.match(entry.fileName()).hasMatch()) continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

// Replaces `target` by `source` in one rename.
void replace_file(const QString& source, const QString& target) {
    std::error_code ec;
    std::filesystem::rename(fs_path(source), fs_path(target), ec);
    if (ec) throw DbError("cannot replace " + target.toStdString() + ": " + ec.message(), 0);
}

// Replaces the backup at `backup` by `source` in one rename. The file
// system frees the older backup's data when its last user lets it go, which
// takes a while for a large survey (about 0.4 s for 600 MB); this open holds
// it through the rename and lets it go from a thread of its own, so the open
// need not wait.
void replace_backup(const QString& source, const QString& backup) {
    const int older =
        ::open(QFile::encodeName(backup).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    try {
        replace_file(source, backup);
    } catch (const DbError&) {
        if (older >= 0) ::close(older);
        throw;
    }
    if (older >= 0) std::thread([older] { ::close(older); }).detach();
    // Where the backup already was the survey (an open killed at its last
    // rename leaves the two names on one file), the rename did nothing and
    // the temporary name is still there.
    const QFileInfo left(source);
    if (left.exists() || left.isSymLink()) QFile::remove(source);
}

// Makes what was written to a file (or a folder's names) reach the disk
// before the next step counts on it.
void sync_path(const QString& path, bool folder) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        if (folder) return;  // a folder that cannot be opened is synced by the system in time
        throw DbError("cannot write " + path.toStdString() + " to the disk", 0);
    }
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0 && !folder) throw DbError("cannot write " + path.toStdString() + " to the disk", 0);
}

// Names of the tables of an open file.
std::set<std::string> table_names(Database& db) {
    std::set<std::string> names;
    Statement st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.step()) names.insert(st.get_text(0).trimmed().toStdString());
    return names;
}

// The permissions the user's umask gives any new file; a new survey takes
// them whatever its temporary file was made with.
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

// May the user write `path` ("W_OK" with the effective user) and is it
// marked writable at all? Root may write a file without write permission;
// the program still takes such a file as read-only, as the user marked it.
bool marked_writable(const QString& path, int extra_access) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::faccessat(AT_FDCWD, name.constData(), W_OK | extra_access, AT_EACCESS) == 0;
}

// Why the survey at `path` cannot be opened, when the user may not write
// it or its folder (every open writes both: the backup, the compacted copy
// and the rename). Empty when both may be written.
QString write_refusal(const QString& path) {
    const QFileInfo info(path);
    if (!marked_writable(path, 0))
        return QStringLiteral(
                   "the file %1 is read-only. A survey opens only where it can be written, "
                   "since opening keeps a backup and compacts the file; the file was left as "
                   "it is.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!marked_writable(info.absolutePath(), X_OK))
        return QStringLiteral(
                   "the folder %1 is read-only. A survey opens only where its backup and its "
                   "compacted copy can be written beside it; the file was left as it is.")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    return {};
}

// The file's header says it is kept with a write-ahead log.
bool wal_mode_header(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.startsWith(QByteArrayLiteral("SQLite format 3\0")) &&
           (head[18] == 2 || head[19] == 2);
}

// A rollback journal SQLite never plays back: an empty one, or one whose
// header does not begin with the journal's mark. SQLite writes the mark
// only once the journal is whole on the disk and before it changes the
// database file, so a journal without it changed nothing (a writer killed
// before its first sync leaves one).
bool journal_is_inert(const QString& name) {
    static const QByteArray mark = QByteArray::fromHex("d9d505f920a163d7");
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(mark.size()) != mark;
}

// Brings the survey file to one whole file before anything reads it: a
// rollback journal beside it is rolled back and a write-ahead log is
// checkpointed into it and removed, by SQLite itself through a read-write
// connection. Only then may a copy or a compaction be made of the file: the
// log's committed transactions are the survey's, and a log left beside a
// file that replaced the survey would be applied to pages it never
// described. Throws DbError when the file cannot be brought back to one.
void recover_survey_file(const QString& path) {
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(wal) && !QFileInfo::exists(journal) && !wal_mode_header(path)) {
        if (QFileInfo::exists(shm)) QFile::remove(shm);  // the index of no log
        return;
    }
    const std::string in_use = detail::kSurveyInUse;
    QString mode_now;
    try {
        Database db;
        db.open(path, Database::Mode::ReadWrite);
        // The first read rolls a hot journal back or reads the log in;
        // leaving write-ahead mode checkpoints the log and deletes it.
        db.prepare("SELECT COUNT(*) FROM sqlite_master").run();
        Statement mode = db.prepare("PRAGMA journal_mode = DELETE");
        if (mode.step()) mode_now = mode.get_text(0);
        mode = Statement();
        // A journal still there was not played back. Once this connection
        // holds the write lock no other program is in a transaction, and
        // a journal that changed nothing is what a killed writer left; a
        // refused lock means the survey is in use.
        if (QFileInfo::exists(journal)) {
            db.exec("BEGIN IMMEDIATE");
            if (journal_is_inert(journal)) QFile::remove(journal);
            db.exec("ROLLBACK");
        }
    } catch (const DbError& e) {
        const int code = e.code() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw DbError(in_use + " (" + e.what() + ")", e.code());
        throw;
    }
    if (mode_now.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0 ||
        QFileInfo::exists(wal))
        throw DbError(in_use + " (its log stays open)", SQLITE_BUSY);
    if (QFileInfo::exists(journal)) throw DbError(in_use + " (a transaction is open)", SQLITE_BUSY);
    QFile::remove(shm);
}

// How many of the problems SQLite's quick check finds a message names, and
// how many the check counts before it stops. A log played into a file it
// was not written for leaves a problem for every page it touched, and the
// user needs the first few and their number, not the list.
constexpr int kProblemsNamed = 3;
constexpr int kProblemsCounted = 1000;

// The problems SQLite's quick check finds in an open file: the first few
// and how many more, or empty when it finds none. A fault so bad that the
// check cannot run is one too.
QString damage_found(Database& db) {
    try {
        Statement st = db.prepare("SELECT quick_check FROM pragma_quick_check(?)");
        st.bind_all(kProblemsCounted);
        QStringList problems;
        while (st.step()) {
            // SQLite heads its list with the schema it checked.
            for (const QString& line : st.get_text(0).split('\n', Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1String("*** in database "))) problems << line;
        }
        if (problems.isEmpty()) return QStringLiteral("the file could not be checked");
        if (problems.size() == 1 && problems.front() == QLatin1String("ok")) return {};
        const qsizetype more = problems.size() - kProblemsNamed;
        QString told = problems.mid(0, kProblemsNamed).join(QStringLiteral("; "));
        if (more > 0)
            told += (problems.size() >= kProblemsCounted ? QStringLiteral("; and at least %1 more")
                                                         : QStringLiteral("; and %1 more"))
                        .arg(more);
        return told;
    } catch (const DbError& e) {
        return e.description();
    }
}

// The message of a survey that is damaged; `recovered` when SQLite
// settled a journal or log into it first.
QString damaged_message(const QString& fault, bool recovered = false) {
    if (recovered)
        return kOpenFailed +
               QStringLiteral(
                   "the file is damaged (%1) after the journal or log beside it was played "
                   "back. It was not compacted; no backup was written.")
                   .arg(fault);
    return kOpenFailed +
           QStringLiteral(
               "the file is damaged (%1). It was not compacted and was left as it is; no "
               "backup was written.")
               .arg(fault);
}

// Gives `copy` the permissions and, where the system lets it, the owner of
// `original`.
void copy_file_identity(const QString& original, const QString& copy) {
    const QByteArray from = QFile::encodeName(original);
    const QByteArray to = QFile::encodeName(copy);
    struct stat st {};
    if (::stat(from.constData(), &st) != 0) return;
    struct stat now {};
    if (::stat(to.constData(), &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
        if (::chown(to.constData(), st.st_uid, st.st_gid) != 0) {
            // Not allowed: the compacted file stays the user's own.
        }
    }
    ::chmod(to.constData(), st.st_mode & 07777);
}

// Copies the whole file `from` into the empty file `to` (copy_contents:
// in the kernel where the file system allows it). Throws DbError with the
// system's reason.
void copy_whole_file(const QString& from, const QString& to) {
    int reason = 0;
    auto fail = [&]() -> DbError {
        const std::string why = reason != 0 ? std::strerror(reason) : "the file ended early";
        return DbError("cannot copy " + from.toStdString() + " to " + to.toStdString() + ": " + why,
                       0);
    };
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = errno;
        throw fail();
    }
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        reason = errno;
        ::close(in);
        throw fail();
    }
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0;
    if (!ok) reason = errno;
    if (ok) {
        std::uint64_t copied = 0;
        reason = base::copy_contents(in, out, &copied);
        ok = reason == 0 && copied >= static_cast<std::uint64_t>(st.st_size);
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        reason = errno;
        ok = false;
    }
    if (!ok) throw fail();
}

// Fills a new temporary file beside the backup at `backup` with the survey
// at `path`; `temp` names it from the moment it is reserved, so the caller
// removes it after a failure. With `may_link` (the survey is never written
// again, it is replaced whole) the file shares the survey's data through a
// second name where the file system has such names; otherwise it is a
// copy, whole on the disk before it replaces the older backup.
void fill_backup_temp(const QString& path, const QString& backup, bool may_link, QString& temp) {
    temp = reserve_temp_beside(backup, names::kCopyStep);
    if (temp.isEmpty()) throw DbError("cannot write the backup beside the survey", 0);
    if (may_link) {
        QFile::remove(temp);
        std::error_code link_error;
        std::filesystem::create_hard_link(fs_path(path), fs_path(temp), link_error);
        if (!link_error) return;
        // No second names here: a copy, under a name reserved anew.
        temp = reserve_temp_beside(backup, names::kCopyStep);
        if (temp.isEmpty()) throw DbError("cannot write the backup beside the survey", 0);
    }
    copy_whole_file(path, temp);
    copy_file_identity(path, temp);
    sync_path(temp, false);
}

// A name is taken by a file, a folder or a link (also one leading nowhere).
bool name_taken(const QString& name) {
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

// A copy of the survey and its logs, kept aside while SQLite settles the
// logs into the survey: a journal that does not belong to the survey (or a
// log damaged on the disk) is played into it all the same, and then the
// copy is the survey as it was. While the recovery runs the copy bears the
// program's name for it (names::recovery_copy, its logs with SQLite's
// tails after it); it goes once the recovered survey passes its check, and
// takes a name of the user's, which the message gives, when the survey
// fails it. An open killed during its recovery leaves the copy under the
// program's name; the next open keeps that copy, the survey as it was
// before any recovery, in place of a new one.
struct RecoveryCopy {
    QString of;              // the survey
    QString survey;          // the copy of the survey; empty when none is kept
    QStringList tails;       // "-journal", "-wal": the logs copied with it
    bool inherited = false;  // left by an open killed during its recovery

    bool kept() const { return !survey.isEmpty(); }
    // The recovered survey is sound: the copy goes.
    void drop() {
        for (const QString& tail : tails) QFile::remove(survey + tail);
        if (kept()) QFile::remove(survey);
        *this = RecoveryCopy{};
    }
    // The recovered survey failed its check (or the open failed after the
    // recovery): the copy stays, under the first free name of the user's
    // ("<name>.before-recovery", ".2", ... after it), its logs renamed
    // first so that the copy of the survey never stands there without them.
    // Returns the sentence that tells the user where the copy is.
    QString keep() {
        if (!kept()) return {};
        QString name;
        for (int k = 1; k <= 1000 && name.isEmpty(); ++k) {
            const QString candidate = names::failed_recovery_copy(of, k);
            bool free = !name_taken(candidate);
            for (const char* tail : {"-journal", "-wal", "-shm"})
                free = free && !name_taken(candidate + QLatin1String(tail));
            if (free) name = candidate;
        }
        if (!name.isEmpty()) {
            QStringList moved;
            for (const QString& tail : tails) {
                if (!QFile::rename(survey + tail, name + tail)) break;
                moved << tail;
            }
            if (moved.size() == tails.size() && QFile::rename(survey, name)) {
                survey = name;
                sync_path(QFileInfo(name).absolutePath(), true);
            } else {
                // It stays under the program's name, where no open removes
                // it before a check has passed.
                for (const QString& tail : moved) QFile::rename(name + tail, survey + tail);
            }
        }
        QStringList named;
        for (const QString& tail : tails)
            named << (tail == QLatin1String("-wal") ? QStringLiteral("its log as %1")
                                                    : QStringLiteral("its journal as %1"))
                         .arg(QDir::toNativeSeparators(survey + tail));
        const QString logs = named.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", ") + named.join(QStringLiteral(" and "));
        return QStringLiteral(" The survey as it was before recovery is kept as %1%2.")
            .arg(QDir::toNativeSeparators(survey), logs);
    }
};

// Keeps a copy of the survey at `path` and of each journal or log beside
// it under the program's names for them (names::recovery_copy), each whole
// on the disk before it takes its name, so that a killed open leaves only
// temporary files that the next open removes, or the whole copy. No copy
// is made when no log that SQLite could play lies beside the survey; a
// whole copy an open killed during its recovery left is kept instead of a
// new one. Throws DbError (nothing kept then).
RecoveryCopy keep_copy_before_recovery(const QString& path) {
    RecoveryCopy copy;
    copy.of = path;
    const QString name = names::recovery_copy(path);
    if (QFileInfo(name).isFile() && !QFileInfo(name).isSymLink()) {
        copy.survey = name;
        copy.inherited = true;
        for (const char* tail : {"-journal", "-wal"})
            if (QFileInfo(name + QLatin1String(tail)).isFile()) copy.tails << QLatin1String(tail);
        return copy;
    }
    // Copies of logs whose survey never took its name: a killed open was
    // still naming them, and had not begun the recovery.
    for (const char* tail : {"-journal", "-wal"}) QFile::remove(name + QLatin1String(tail));
    // A log SQLite cannot play (empty, or a journal without its mark)
    // changes nothing.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo(journal).size() > 0 && !journal_is_inert(journal))
        copy.tails << QStringLiteral("-journal");
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) copy.tails << QStringLiteral("-wal");
    if (copy.tails.isEmpty()) return copy;
    QStringList sources{path}, targets{name}, temps;
    for (const QString& tail : copy.tails) {
        sources << path + tail;
        targets << name + tail;
    }
    QStringList placed;
    try {
        for (const QString& source : sources) {
            const QString temp = reserve_temp_beside(path, names::kRecoveryStep);
            if (temp.isEmpty())
                throw DbError("cannot write a copy of the survey before recovery beside it", 0);
            temps << temp;
            copy_whole_file(source, temp);
            copy_file_identity(source, temp);
            sync_path(temp, false);
        }
        // The logs first: a copy of the survey never stands under its name
        // without them.
        for (qsizetype k = sources.size() - 1; k >= 0; --k) {
            if (!QFile::rename(temps[k], targets[k]))
                throw DbError("cannot name the copy of the survey before recovery " +
                                  targets[k].toStdString(),
                              0);
            placed << targets[k];
        }
        sync_path(QFileInfo(path).absolutePath(), true);
    } catch (const DbError&) {
        for (const QString& t : temps) QFile::remove(t);
        for (const QString& t : placed) QFile::remove(t);
        throw;
    }
    copy.survey = name;
    return copy;
}

// Settles the journal or log beside the survey at `path`
// (recover_survey_file) after a copy of both was kept aside in `copy`. A
// survey in another program's transaction is left as it is, and the copy
// this open made goes (one a killed open left stays for a later open);
// after any other failure the copy stays.
void settle_keeping_copy(const QString& path, RecoveryCopy& copy) {
    copy = keep_copy_before_recovery(path);
    if (copy.kept() && survey_recovery_beginning) survey_recovery_beginning(path);
    try {
        recover_survey_file(path);
    } catch (const DbError& e) {
        const int code = e.code() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            if (copy.inherited)
                copy = RecoveryCopy{};
            else
                copy.drop();
        }
        throw;
    }
}

// An open compacts the survey when its free pages (pages that deleted rows
// left, which SQLite reuses for later writes) make up at least this share of
// the file: 1/20. Below it, a rewrite of the whole file (seconds for a large
// survey) would win back less than a twentieth of its size; a file never
// keeps more than that unused after an open. A small survey with any free
// page at all is compacted.
constexpr std::int64_t kCompactWhenFreeOneIn = 20;

bool worth_compacting(Database& db) {
    auto pragma = [&](const char* sql) -> std::int64_t {
        Statement st = db.prepare(sql);
        return st.step() ? st.get_int64(0) : 0;
    };
    const std::int64_t pages = pragma("PRAGMA page_count");
    const std::int64_t free_pages = pragma("PRAGMA freelist_count");
    return free_pages > 0 && free_pages * kCompactWhenFreeOneIn >= pages;
}

// Does the survey need the upgrade of an older version's file: the
// coordinate-system table missing, a look-up index missing, or readings
// with the old component names "Ex" and "Ey"?
bool needs_upgrade(Database& db, const std::set<std::string>& names) {
    if (!names.count(kProjectionTable)) return true;
    Statement index = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    for (const auto& lookup : lookup_indexes()) {
        index.reset();
        index.bind_all(lookup.name);
        if (!index.step()) return true;
    }
    index = Statement();
    Statement st = db.prepare(
        "SELECT EXISTS (SELECT 1 FROM ReadingsDataTable WHERE DataType IN ('Ex', 'Ey'))");
    return st.step() && st.get_int(0) != 0;
}

// What the survey lacks of the tables and the columns the program reads
// and writes, compared with the schema (letter case does not count in
// column names, as in SQL); empty when it lacks nothing. The
// coordinate-system table may be missing: the open adds it.
QString schema_shortfall(Database& db, const std::set<std::string>& names) {
    QStringList lacks;
    for (const auto& table : survey_tables()) {
        if (!names.count(table.plain_name)) {
            if (std::string_view(table.plain_name) != kProjectionTable)
                lacks << QStringLiteral("the table %1 is missing")
                             .arg(QLatin1String(table.plain_name));
            continue;
        }
        std::set<QString> have;
        Statement st = db.prepare("SELECT name FROM pragma_table_info(?)");
        st.bind_all(QString::fromLatin1(table.plain_name));
        while (st.step()) have.insert(st.get_text(0).toLower());
        QStringList missing;
        for (const auto& column : table.columns)
            if (!have.count(QString::fromLatin1(column.name).toLower()))
                missing << QLatin1String(column.name);
        if (missing.size() == 1)
            lacks << QStringLiteral("the table %1 has no column %2")
                         .arg(QLatin1String(table.plain_name), missing.front());
        else if (!missing.isEmpty())
            lacks << QStringLiteral("the table %1 has no columns %2")
                         .arg(QLatin1String(table.plain_name), missing.join(QStringLiteral(", ")));
    }
    return lacks.join(QStringLiteral("; "));
}

// The survey file itself: a path through symbolic links (to the file or to
// a folder above it) resolves to the real file, beside which every step of
// an open works, so that the link stays a link to the one survey.
QString real_survey_path(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// Why the survey chosen as `chosen` is refused before anything is done
// to it: a missing file, or one the user may not write back (or whose
// folder is read-only). Empty when neither holds; `path` is then the real
// survey file.
QString entry_refusal(const QString& chosen, QString& path) {
    if (!QFileInfo(chosen).isFile())
        return kOpenFailed + QStringLiteral("the file %1 does not exist").arg(chosen);
    path = real_survey_path(chosen);
    // Nothing is done to a survey that cannot be written back, or whose
    // backup's name the folder cannot take.
    if (const QString refusal = write_refusal(path); !refusal.isEmpty())
        return kOpenFailed + refusal;
    if (const QString too_long = names::name_too_long(path, backup_path_for(path), false);
        !too_long.isEmpty())
        return kOpenFailed + too_long + QStringLiteral("; the file was left as it is.");
    return {};
}

// Removes what killed commands left at the name `chosen` and, where it
// leads through links to the real file, beside that file too.
void remove_leftovers_at(const QString& chosen) {
    remove_leftovers(chosen);
    const QString real = real_survey_path(chosen);
    if (real != QFileInfo(chosen).absoluteFilePath()) remove_leftovers(real);
}

// A survey has at least six of the seven survey tables.
bool has_survey_tables(const std::set<std::string>& names) {
    int matched = 0;
    for (const auto& required : required_table_names())
        if (names.count(required)) ++matched;
    return matched >= 6;
}

// The message for a survey that lacks tables or columns the program reads
// and writes (schema_shortfall); empty when it lacks none.
QString shortfall_refusal(Database& db, const std::set<std::string>& names) {
    const QString lacks = schema_shortfall(db, names);
    if (lacks.isEmpty()) return {};
    return kOpenFailed + lacks + QStringLiteral(". The file was left as it is.");
}

// Fails (DbError) when a table the program reads cannot be read.
void check_tables_readable(Database& db) {
    for (const auto& table : survey_tables())
        db.prepare(std::string("SELECT * FROM ") + table.name + " LIMIT 0").run();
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

namespace detail {

QString settle_replaced_survey(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return {};
    try {
        recover_survey_file(path);
    } catch (const DbError& e) {
        const int code = e.code() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return QString::fromLatin1(kSurveyInUse);
        // Damaged, or no survey: the user agreed to replace it, and its
        // journal and logs go with it.
    }
    return {};
}

}  // namespace detail

void (*survey_file_taking_name)(const QString& temporary, const QString& path) = nullptr;
void (*survey_recovery_beginning)(const QString& path) = nullptr;

QString create_database(const QString& path, int& status, bool replace_existing,
                        QString* file_failure) {
    if (path.isEmpty() || (!replace_existing && QFileInfo::exists(path))) {
        status = -1;
        if (file_failure)
            *file_failure = path.isEmpty() ? QStringLiteral("no file was named")
                                           : QStringLiteral("the file %1 exists").arg(path);
        return {};
    }
    // Nothing is written where the name is too long, or over a survey that
    // another program holds.
    if (const QString refusal = survey_replace_refusal(path); !refusal.isEmpty()) {
        status = -1;
        return kCreateFailed + refusal;
    }
    // The file itself: a temporary beside the target. When the folder cannot
    // take it, creation failed before any table, and no message is given
    // (`file_failure` says why).
    QString why;
    const QString temp = reserve_temp_beside(path, names::kNewStep, &why);
    if (temp.isEmpty()) {
        status = -1;
        if (file_failure)
            *file_failure =
                QStringLiteral("cannot create %1: %2").arg(QDir::toNativeSeparators(path), why);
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
        // A journal or log at the path, the replaced survey's or one that a
        // survey now gone left, would be played into the new file as its own.
        if (const QString stale = remove_survey_logs(path); !stale.isEmpty())
            throw DbError(stale.toStdString(), 0);
        if (survey_file_taking_name) survey_file_taking_name(temp, path);
        if (replace_existing) {
            // One rename over the survey replaced: never a moment without
            // a survey at the name.
            replace_file(temp, path);
            sync_path(QFileInfo(path).absolutePath(), true);
        } else if (!QFile::rename(temp, path)) {
            // Never over a file that appeared in the meantime.
            throw DbError("cannot create " + path.toStdString() +
                              ": the file exists or the folder refused it",
                          0);
        }
    } catch (const DbError& e) {
        remove_temp(temp);
        status = -1;
        return kCreateFailed + e.description();
    }
    return {};
}

QString open_database(const QString& chosen) {
    close_survey_connection();
    database_open = false;
    // What a killed command left at the name goes, whether or not the file
    // is then refused.
    remove_leftovers_at(chosen);
    QString path;
    if (const QString refusal = entry_refusal(chosen, path); !refusal.isEmpty()) return refusal;

    const QString backup = backup_path_for(path);
    QString compact;
    QString backup_temp;
    RecoveryCopy before_recovery;
    try {
        // 1. One whole file: a journal or log beside it is settled first, so
        //    that the backup and the compacted copy hold every committed
        //    transaction. The survey and the log are copied aside before,
        //    and the copy stays until the settled survey has passed the
        //    check below.
        settle_keeping_copy(path, before_recovery);
        const bool recovered = before_recovery.kept();

        // 2. Check the file as it stands, read-only: an engine failure (not
        //    a database), a missing table or column or a damaged file ends
        //    here, the file as it was. The check, the choice below and the
        //    backup all read the file under one read transaction, so no
        //    other program can change it in between.
        Database src;
        src.open(path, Database::Mode::ReadOnly);
        // Read through memory mapping and a larger page cache: the check
        // and the compaction read the whole file.
        src.exec("PRAGMA mmap_size = 2147483647");
        src.exec("PRAGMA cache_size = -65536");
        src.exec("BEGIN");  // ends with the connection where it is not committed
        std::set<std::string> names;
        try {
            names = table_names(src);
        } catch (const DbError& e) {
            if ((e.code() & 0xff) == SQLITE_CORRUPT)
                return damaged_message(e.description(), recovered) + before_recovery.keep();
            throw;
        }
        if (!has_survey_tables(names))
            return kNotSurvey + (recovered ? '.' + before_recovery.keep() : QString());
        if (const QString fault = damage_found(src); !fault.isEmpty())
            return damaged_message(fault, recovered) + before_recovery.keep();
        // The settled survey is sound: the copy before recovery goes.
        before_recovery.drop();
        if (const QString refusal = shortfall_refusal(src, names); !refusal.isEmpty())
            return refusal;

        // 3. A survey with enough free pages, or one an older version
        //    wrote, is compacted into a new file that replaces it; any other
        //    is left in place, the same survey a compaction would give, and
        //    only copied for the backup.
        if (needs_upgrade(src, names) || worth_compacting(src)) {
            compact = reserve_temp_beside(path, names::kCompactStep);
            if (compact.isEmpty())
                throw DbError("cannot write a temporary file in the survey's folder", 0);
            src.exec("COMMIT");  // the compaction reads in a transaction of its own
            Statement vac = src.prepare("VACUUM INTO ?");
            vac.bind_all(compact);
            vac.run();
            vac = Statement();
            src.close();

            // Bring the compacted copy up to date and check that every
            // table the program reads can be read.
            {
                Database db;
                db.open(compact, Database::Mode::ReadWrite);
                const auto copied = table_names(db);
                Transaction tr(db);
                // Old surveys named two components "Ex" and "Ey": one pass
                // over the readings renames both.
                db.exec("PRAGMA mmap_size = 2147483647");
                db.exec(
                    "UPDATE ReadingsDataTable SET DataType = CASE DataType "
                    "WHEN 'Ex' THEN 'ExHy' ELSE 'EyHx' END WHERE DataType IN ('Ex', 'Ey')");
                if (!copied.count(kProjectionTable))
                    create_table(db, *find_table(kProjectionTable));
                // Look-up indexes an older version did not make.
                for (const auto& index : lookup_indexes()) db.exec(create_lookup_index_sql(index));
                tr.commit();
                check_tables_readable(db);
                db.close();
            }
            copy_file_identity(path, compact);
            sync_path(compact, false);

            // The backup: the survey as it was (recovered, so a file that
            // no log amends), then the compacted file takes the survey's
            // place in one rename. The survey file itself is never written
            // from here on (it is replaced whole), so the backup may share
            // its data.
            fill_backup_temp(path, backup, true, backup_temp);
            replace_backup(backup_temp, backup);
            backup_temp.clear();
            replace_file(compact, path);
            compact.clear();
        } else {
            check_tables_readable(src);
            // The survey stays and is written while it is open, so the
            // backup is a copy of its own.
            fill_backup_temp(path, backup, false, backup_temp);
            src.exec("COMMIT");
            src.close();
            replace_backup(backup_temp, backup);
            backup_temp.clear();
        }
        sync_path(QFileInfo(path).absolutePath(), true);

        // 4. Open the survey. While it is open it keeps a write-ahead log, so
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
        // A survey that SQLite's recovery left unreadable is a damaged one.
        const int code = e.code() & 0xff;
        const bool recovered = before_recovery.kept();
        if (recovered && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB))
            return damaged_message(e.description(), true) + before_recovery.keep();
        return kOpenFailed + e.description() +
               (recovered ? '.' + before_recovery.keep() : QString());
    }
    return {};
}

QString survey_file_refusal(const QString& chosen) {
    remove_leftovers_at(chosen);
    QString path;
    if (const QString refusal = entry_refusal(chosen, path); !refusal.isEmpty()) return refusal;
    // A journal or log beside the file is settled by the open itself; a
    // connection that may not write could not read the file before that.
    for (const char* tail : {"-journal", "-wal"})
        if (QFileInfo::exists(path + QLatin1String(tail))) return {};
    try {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        const std::set<std::string> names = table_names(db);
        if (!has_survey_tables(names)) return kNotSurvey;
        return shortfall_refusal(db, names);
    } catch (const DbError& e) {
        // Only what shows the file is no survey: the open tells the rest.
        const int code = e.code() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return kOpenFailed + e.description();
    }
    return {};
}

QString settle_survey_file(const QString& chosen) {
    const QString path = real_survey_path(chosen);
    RecoveryCopy before_recovery;
    try {
        settle_keeping_copy(path, before_recovery);
        if (before_recovery.kept()) {
            Database db;
            db.open(path, Database::Mode::ReadOnly);
            if (const QString fault = damage_found(db); !fault.isEmpty())
                return QStringLiteral(
                           "the survey is damaged (%1) after the journal or log beside it was "
                           "played back.")
                           .arg(fault) +
                       before_recovery.keep();
        }
        before_recovery.drop();
    } catch (const DbError& e) {
        const bool recovered = before_recovery.kept();
        return e.description() + (recovered ? '.' + before_recovery.keep() : QString());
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
