// Opening a survey: backup beside it, compaction, upgrade, and files that
// are not surveys left exactly as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iomanip>

#include "../support/child_process.h"
#include "child_process.h"
#include "survey_db/schema.h"
#include "survey_db/sqlite_db.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

using testenv::file_bytes;
using testenv::write_file;

class OpenTest : public survey_test::SurveyTest {
  protected:
    // A survey file made from chosen tables of the schema.
    QString survey_with(const QString& name, const std::vector<std::string>& tables,
                        const std::vector<std::string>& extra_sql = {}) {
        const QString p = path_in(name);
        Database db;
        db.open(p, Database::Mode::Create);
        for (const auto& t : tables) create_table(db, *find_table(t));
        for (const auto& s : extra_sql) db.exec(s);
        return p;
    }
    int count(const QString& path, const std::string& sql) {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Statement st = db.prepare(sql);
        return st.step() ? st.get_int(0) : -1;
    }
    // A closed survey at `path` holding file rows of these names.
    static void survey_holding(const QString& path, const QStringList& files) {
        int status = 0;
        ASSERT_EQ(survey_db::create_database(path, status), QString());
        Database db;
        db.open(path);
        for (const QString& f : files)
            db.prepare("INSERT INTO FileTable (SurveyFile) VALUES (?)").bind_all(f).run();
    }
    // Adds `n` readings of the first file, each holding the blob the SQL
    // expression `blob` makes, to the closed survey at `path`.
    static void add_readings(const QString& path, int n, const char* blob) {
        Database db;
        db.open(path);
        db.prepare(std::string("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n "
                               "WHERE k < ?) INSERT INTO ReadingsDataTable (FileID, DataType, "
                               "DataBinary) SELECT 1, 'ExHy', ") +
                   blob + " FROM n")
            .bind_all(n)
            .run();
    }
    // Closes the survey the open made current.
    static void close_survey() {
        close_survey_connection();
        database_open = false;
    }
    // The file rows of a survey (read-only), sorted; with the result of
    // SQLite's integrity check first.
    static QStringList files_and_check(const QString& path) {
        try {
            Database db;
            db.open(path, Database::Mode::ReadOnly);
            Statement check = db.prepare("PRAGMA integrity_check");
            QStringList out{check.step() ? check.get_text(0) : QStringLiteral("no answer")};
            check = Statement();
            Statement st = db.prepare("SELECT SurveyFile FROM FileTable ORDER BY SurveyFile");
            while (st.step()) out << st.get_text(0);
            return out;
        } catch (const DbError& e) {
            return {e.description()};
        }
    }
    static std::string sha256(const QString& path) {
        return QCryptographicHash::hash(file_bytes(path), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }
    static std::string text(const QStringList& list) {
        return list.join(QStringLiteral(", ")).toStdString();
    }
};

// What a program killed while writing leaves of a survey: the survey at
// `scratch` is written through `write` (a transaction left open), and its
// file and `tails` ("-journal", "-wal", "-shm") are copied to `survey` as
// they stand at that moment.
void snapshot_while_writing(const QString& scratch, const QString& survey,
                            const std::vector<std::string>& setup,
                            const std::vector<std::string>& writes, const QStringList& tails) {
    Database db;
    db.open(scratch);
    for (const auto& sql : setup) db.exec(sql);
    for (const auto& sql : writes) db.exec(sql);
    for (const QString& tail : QStringList{""} + tails) {
        ASSERT_TRUE(QFile::exists(scratch + tail)) << tail.toStdString();
        ASSERT_TRUE(QFile::copy(scratch + tail, survey + tail)) << tail.toStdString();
    }
}

// A hot journal that belongs to no survey: the header as SQLite writes it
// (the mark, five page records, a nonce, the file's size of 8 pages before
// the transaction, sectors of 512 and pages of 4096 bytes), then records
// of garbage for page 3, which SQLite plays into any survey beside it.
QByteArray foreign_journal() {
    QByteArray journal = QByteArray::fromHex(
        "d9d505f920a163d7"
        "00000005"
        "1234abcd"
        "00000008"
        "00000200"
        "00001000");
    journal.append(512 - journal.size(), '\0');
    for (int k = 0; k < 5; ++k) {
        QByteArray record(4 + 4096 + 4, char(0x5a + k));
        record.replace(0, 4, QByteArray::fromHex("00000003"));
        journal += record;
    }
    return journal;
}

// The open's `answer` says the survey is damaged after its recovery and
// that the copy from before is kept as `copy` with its journal, which hold
// `survey` and `journal`.
void expect_damaged_and_kept(const QString& answer, const QString& copy, const QByteArray& survey,
                             const QByteArray& journal) {
    EXPECT_TRUE(
        answer.startsWith("An error occurred while opening the database: the file is damaged"))
        << answer.toStdString();
    EXPECT_TRUE(answer.endsWith(QStringLiteral(" The survey as it was before recovery is kept "
                                               "as %1, its journal as %1-journal.")
                                    .arg(copy)))
        << answer.toStdString();
    EXPECT_TRUE(file_bytes(copy) == survey);
    EXPECT_TRUE(file_bytes(copy + "-journal") == journal);
}

// Shifts the first cell pointer of a table's root page, as a damaged disk
// sector might: the row then reads as an empty row with ID 0.
void damage_root_page(const QString& path, const char* table) {
    int root = 0, page_size = 0;
    {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Statement st = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = ?");
        st.bind_all(table);
        ASSERT_TRUE(st.step());
        root = st.get_int(0);
        st = db.prepare("PRAGMA page_size");
        ASSERT_TRUE(st.step());
        page_size = st.get_int(0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 header = qint64(root - 1) * page_size + (root == 1 ? 100 : 0);
    f.seek(header);
    const QByteArray head = f.read(10);
    ASSERT_EQ(head[0], char(13));  // a leaf page of a table
    const int pointer = (uchar(head[8]) << 8) | uchar(head[9]);
    const int shifted = pointer - 4;
    f.seek(header + 8);
    f.write(QByteArray{char(shifted >> 8), char(shifted & 0xff)});
}

TEST_F(OpenTest, OpenKeepsACopyBesideTheSurveyAndLeavesNoTemporaryFile) {
    const QString path = make_survey(QStringLiteral("Line5.MDB"));
    write_file(path_in("Line5.bak"), "an older backup");
    const QByteArray before = file_bytes(path);

    int status = 0;
    open_database(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(database_open);
    EXPECT_TRUE(survey_database.is_open());
    EXPECT_EQ(file_bytes(path_in("Line5.bak")), before);

    // Closed, the survey is one file again: no log, no temporary file.
    close_database(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(survey_database.is_open());
    EXPECT_EQ(files_in_folder(), (QStringList{"Line5.MDB", "Line5.bak"}));
}

// A new survey that the disk cannot take whole (a file-size limit stands in
// for a full disk) is told, and nothing of it is left: no temporary file,
// no journal; a survey it was to replace stays byte for byte.
TEST_F(OpenTest, ANewSurveyTheDiskCannotTakeLeavesNothing) {
    const QString old_survey = path_in("Old.mdb");
    survey_holding(old_survey, {"a.edi"});
    if (HasFatalFailure()) return;
    const QByteArray old_bytes = file_bytes(old_survey);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "over a survey" : "a new name");
        const QString path = replace ? old_survey : path_in("New.mdb");
        const QString said = testenv::in_child({.file_size = 16 * 1024}, [&] {
            int status = 0;
            const QString message = survey_db::create_database(path, status, replace);
            return QString::number(status) + ' ' + message;
        });
        EXPECT_TRUE(said.startsWith("-1 An error occured while creating the database: "))
            << said.toStdString();
        EXPECT_EQ(files_in_folder().join(',').toStdString(), "Old.mdb");
        EXPECT_TRUE(file_bytes(old_survey) == old_bytes);
    }
}

TEST_F(OpenTest, NewSurveyAndItsBackupTakeThePermissionsOfTheUmask) {
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        const mode_t before = ::umask(mask);
        const QString path = path_in(QStringLiteral("Mask%1.mdb").arg(mask, 0, 8));
        int status = 0;
        EXPECT_TRUE(survey_db::create_database(path, status).isEmpty());
        EXPECT_TRUE(survey_db::open_database(path).isEmpty());
        survey_db::close_database(status);
        ::umask(before);
        struct stat made {};
        struct stat backup {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &made), 0);
        ASSERT_EQ(::stat(backup_path_for(path).toLocal8Bit().constData(), &backup), 0);
        EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(backup.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
    // A survey the user keeps from others keeps its backup from them too.
    const QString kept = path_in(QStringLiteral("Kept.mdb"));
    int status = 0;
    EXPECT_TRUE(survey_db::create_database(kept, status).isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0600), 0);
    EXPECT_TRUE(survey_db::open_database(kept).isEmpty());
    survey_db::close_database(status);
    struct stat backup {};
    ASSERT_EQ(::stat(QFile::encodeName(backup_path_for(kept)).constData(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 0777, mode_t(0600));
}

TEST_F(OpenTest, BackupNameComesFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* backup;
    };
    const Case cases[] = {
        {"/data/Survey.MDB", "/data/Survey.bak"},
        {"/data/x.mdb.old/s.mdb", "/data/x.mdb.old/s.bak"},
        {"/data/line.5.mdb", "/data/line.5.bak"},
        {"/data/survey", "/data/survey.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup_path_for(QString::fromUtf8(c.path)), QString::fromUtf8(c.backup))
            << c.path;

    // And on disk, in a folder whose name holds ".mdb".
    QDir().mkpath(path_in("x.mdb.old"));
    make_survey(QStringLiteral("x.mdb.old/s.mdb"));
    int status = 0;
    open_database(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QFile::exists(path_in("x.mdb.old/s.bak")));
    close_database(status);
    EXPECT_EQ(files_in_folder(),
              QStringList{});  // nothing named "x.bak" or "bak" beside the folder
}

TEST_F(OpenTest, FilesThatAreNotSurveysAreReportedAndLeftUntouched) {
    const QString required = QStringLiteral("This database does not have the required form");
    const QString failed = QStringLiteral("An error occurred while opening the database: ");

    QByteArray jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    const QString good = make_survey(QStringLiteral("good.mdb"));
    const QByteArray good_bytes = file_bytes(good);

    struct Case {
        QString name;
        QString message_start;
    };
    std::vector<Case> cases;
    write_file(path_in("notes.mdb"), "LINE 1\r\nthis is text\r\n");
    cases.push_back({"notes.mdb", failed});
    write_file(path_in("jet.mdb"), jet);
    cases.push_back({"jet.mdb", failed});
    write_file(path_in("truncated.mdb"), good_bytes.left(good_bytes.size() / 2));
    cases.push_back({"truncated.mdb", failed});
    write_file(path_in("empty.mdb"), QByteArray());
    cases.push_back({"empty.mdb", required});
    survey_with("five.mdb", {kSurveyHeader, kFileTable, kMaskDefinitionTable, kReadingsDataTable,
                             kStationsTable});
    cases.push_back({"five.mdb", required});
    // Letter case counts in the names: five right, two wrong.
    survey_with(
        "cased.mdb",
        {kSurveyHeader, kFileTable, kMaskDefinitionTable, kReadingsDataTable, kStationsTable},
        {"CREATE TABLE locationlookuptable (ID INTEGER)",
         "CREATE TABLE [projection defintion table] (ID INTEGER)"});
    cases.push_back({"cased.mdb", required});
    // Passes the table check but lacks a table the program reads.
    survey_with("nofreq.mdb", {kSurveyHeader, kFileTable, kMaskDefinitionTable, kReadingsDataTable,
                               kStationsTable, kLocationLookupTable, kProjectionTable});
    cases.push_back({"nofreq.mdb", failed});

    const QStringList files_before = files_in_folder();
    for (const auto& c : cases) {
        const QString p = path_in(c.name);
        const QByteArray before = file_bytes(p);
        database_path = p;
        int status = 0;
        open_database(status);
        EXPECT_EQ(status, -1) << c.name.toStdString();
        EXPECT_FALSE(database_open);
        EXPECT_FALSE(survey_database.is_open());
        ASSERT_FALSE(shown.empty());
        const QString message = shown.back();
        EXPECT_TRUE(message.startsWith(c.message_start))
            << c.name.toStdString() << ": " << message.toStdString();
        if (c.message_start == failed)
            EXPECT_GT(message.size(), failed.size());  // the engine's text
        else
            EXPECT_EQ(message, required);
        EXPECT_EQ(file_bytes(p), before) << c.name.toStdString();
        EXPECT_EQ(files_in_folder(), files_before) << c.name.toStdString();
    }
    EXPECT_EQ(static_cast<size_t>(shown.size()), cases.size());  // one message each
}

TEST_F(OpenTest, OpenUpgradesOldComponentNamesAndAddsTheProjectionTable) {
    const QString p =
        survey_with("old.mdb",
                    {kSurveyHeader, kFileTable, kMaskDefinitionTable, kReadingsDataTable,
                     kReadingsFrequencyTable, kStationsTable, kLocationLookupTable},
                    {"INSERT INTO ReadingsDataTable (DataType) VALUES ('Ex'), ('Ey'), ('ExHx'), "
                     "('ex'), ('Eyy')"});
    database_path = p;
    int status = 0;
    open_database(status);
    ASSERT_EQ(status, 0);
    close_database(status);
    EXPECT_EQ(count(p, "SELECT COUNT(*) FROM ReadingsDataTable WHERE DataType = 'ExHy'"), 1);
    EXPECT_EQ(count(p, "SELECT COUNT(*) FROM ReadingsDataTable WHERE DataType = 'EyHx'"), 1);
    EXPECT_EQ(
        count(p, "SELECT COUNT(*) FROM ReadingsDataTable WHERE DataType IN ('ExHx','ex','Eyy')"),
        3);
    EXPECT_EQ(count(p,
                    "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                    "('Projection Defintion Table', 'Projection Defintion Index')"),
              2);
    // The backup is the file as it was: still the old names, no projection table.
    EXPECT_EQ(
        count(path_in("old.bak"), "SELECT COUNT(*) FROM ReadingsDataTable WHERE DataType = 'Ex'"),
        1);
}

// A survey an older version made, without the look-up indexes of a new
// survey (the files by name, the readings by their file, the stations and
// locations by line and station, the locations by position), gets them at
// its next open, in the compacted copy; its rows stay as they were, and
// the backup is the survey as it was. The next open has nothing to add.
TEST_F(OpenTest, OpenAddsTheLookUpIndexesAnOlderSurveyLacks) {
    const std::string all =
        "FileNameIndex FileTable(SurveyFile); "
        "LocationNameIndex LocationLookupTable(SurveyLine,Station); "
        "LocationPositionIndex LocationLookupTable(LocalX); "
        "ReadingsFileIndex ReadingsDataTable(FileID); "
        "StationsNameIndex StationsTable(SurveyLine,Station)";
    // The survey's indexes that are not unique, with their columns.
    const auto indexes = [](const QString& path) {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Statement st = db.prepare(
            "SELECT group_concat(x, '; ') FROM (SELECT name || ' ' || tbl_name || '(' || "
            "(SELECT group_concat(name) FROM pragma_index_info(m.name)) || ')' AS x "
            "FROM sqlite_master m WHERE type = 'index' AND sql NOT LIKE 'CREATE UNIQUE %' "
            "ORDER BY name)");
        return st.step() ? st.get_text(0).toStdString() : std::string("no answer");
    };
    const QString p = path_in("older.mdb");
    survey_holding(p, {"a.edi", "b.edi"});
    add_readings(p, 3, "zeroblob(10)");
    EXPECT_EQ(indexes(p), all);
    {
        Database db;
        db.open(p);
        for (const char* index : {"FileNameIndex", "ReadingsFileIndex", "StationsNameIndex",
                                  "LocationPositionIndex", "LocationNameIndex"})
            db.exec(std::string("DROP INDEX ") + index);
        db.exec("VACUUM");  // no free page: only the missing indexes call for the rewrite
    }
    ASSERT_EQ(indexes(p), "");
    ASSERT_EQ(count(p, "PRAGMA freelist_count"), 0);
    const QByteArray older = file_bytes(p);

    ASSERT_EQ(survey_db::open_database(p).toStdString(), "");
    close_survey();
    EXPECT_EQ(indexes(p), all);
    EXPECT_EQ(text(files_and_check(p)), "ok, a.edi, b.edi");
    EXPECT_EQ(count(p, "SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID = 1"), 3);
    EXPECT_TRUE(file_bytes(backup_path_for(p)) == older);

    // Up to date now: the next open leaves the file where it is.
    const QByteArray upgraded = file_bytes(p);
    ASSERT_EQ(survey_db::open_database(p).toStdString(), "");
    close_survey();
    EXPECT_TRUE(file_bytes(backup_path_for(p)) == upgraded);
    EXPECT_EQ(indexes(p), all);
}

// An open rewrites (compacts) a survey only when deleted rows left enough
// free pages to be worth it; otherwise the survey stays the same file. Either
// way it holds the same rows, and the backup is the survey as it was, a
// file of its own that later writes to the survey do not reach.
TEST_F(OpenTest, OpenCompactsOnlyWhenFreePagesAreWorthTheRewrite) {
    struct Case {
        const char* name;
        int deleted;  // of 200 readings of about two pages each
        bool compacted;
    };
    const Case cases[] = {
        {"no free page", 0, false},
        {"a few free pages", 2, false},
        {"a fifth of the file free", 40, true},
    };
    auto readings = [](const QString& path) {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Statement st =
            db.prepare("SELECT ID, DataType, DataBinary FROM ReadingsDataTable ORDER BY ID");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        int rows = 0;
        while (st.step()) {
            hash.addData(QByteArray::number(st.get_int(0)) + st.get_text(1).toUtf8());
            hash.addData(st.get_blob(2));
            ++rows;
        }
        return QString::number(rows) + ' ' + hash.result().toHex();
    };
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = path_in(QString::fromLatin1(c.name).replace(' ', '_') + ".mdb");
        survey_holding(path, {"a.edi"});
        add_readings(path, 200, "randomblob(5000)");
        {
            Database db;
            db.open(path);
            db.prepare("DELETE FROM ReadingsDataTable WHERE ID % 5 = 0 AND ID <= ?")
                .bind_all(5 * c.deleted)
                .run();
        }
        const int pages = count(path, "PRAGMA page_count");
        const int free_pages = count(path, "PRAGMA freelist_count");
        ASSERT_EQ(free_pages == 0, c.deleted == 0) << free_pages;
        ASSERT_TRUE(c.deleted == 0 || free_pages * 20 < pages || c.compacted) << free_pages;
        const QByteArray before = file_bytes(path);
        const QString rows_before = readings(path);
        const ino_t inode_before = inode(path);

        ASSERT_EQ(survey_db::open_database(path).toStdString(), "");
        close_survey();

        EXPECT_EQ(readings(path), rows_before);
        EXPECT_EQ(inode(path) != inode_before, c.compacted);
        EXPECT_EQ(files_and_check(path).value(0).toStdString(), "ok");
        if (c.compacted) {
            EXPECT_EQ(count(path, "PRAGMA freelist_count"), 0);
            EXPECT_LE(count(path, "PRAGMA page_count"), pages - free_pages);
        } else {
            // The same file: the same pages, and in the header only what
            // SQLite's own open and close count (the change counter and
            // the version that wrote the file last).
            QByteArray after = file_bytes(path);
            ASSERT_EQ(after.size(), before.size());
            QByteArray expected = before;
            for (const int at : {24, 25, 26, 27, 92, 93, 94, 95, 96, 97, 98, 99})
                expected[at] = after[at];
            EXPECT_TRUE(after == expected);
        }
        const QString backup = backup_path_for(path);
        EXPECT_TRUE(file_bytes(backup) == before);
        EXPECT_EQ(files_and_check(backup).value(0).toStdString(), "ok");

        // Written while open, the survey changes and its backup does not.
        const QByteArray opened = file_bytes(path);
        ASSERT_EQ(survey_db::open_database(path).toStdString(), "");
        survey_database.exec("DELETE FROM ReadingsDataTable WHERE ID > 100");
        close_survey();
        EXPECT_TRUE(file_bytes(backup) == opened);
        EXPECT_EQ(readings(backup), rows_before);
        EXPECT_NE(readings(path), rows_before);
    }
}

// Trouble beside or inside a survey when it is opened. A journal or log a
// killed program left is settled into the survey first, so the survey and
// the backup hold every committed transaction and nothing half-written;
// leftovers of a killed open go, and nothing else does; a survey the user
// cannot write, or a damaged one, is refused before anything is done to it.
TEST_F(OpenTest, TroubleBesideOrInsideTheSurvey) {
    const QString kept = QStringLiteral("a.edi,b.edi");
    // What a killed open, New or Save As leaves: the survey's (or the
    // backup's) name, "~pelorin-", the step, a dot and eight letters and
    // digits. Beside them, copies a user made and names of that shape that
    // belong to other files.
    const QStringList leftovers = {
        "survey.mdb~pelorin-compact.AbCdEf12",  "survey.mdb~pelorin-compact.AbCdEf12-journal",
        "survey.bak~pelorin-copy.QwErTy90",     "survey.mdb~pelorin-new.ZzZzZzZz",
        "survey.mdb~pelorin-recovery.a1b2c3d4", "survey.mdb~pelorin-recovery.a1b2c3d4-wal"};
    const QStringList strangers = {"survey.mdb.new.backup",
                                   "survey.mdb.compact.before",
                                   "survey.mdb.recovery.merged",
                                   "survey.bak.copy.Friday",
                                   "survey.mdb~pelorin-compact.AbCdEf1",
                                   "survey.mdb~pelorin-compact.AbCdEf123",
                                   "survey.mdb~pelorin-compact.AbCd_f12",
                                   "other.mdb~pelorin-compact.AbCdEf12",
                                   "Xsurvey.mdb~pelorin-compact.AbCdEf12",
                                   "survey.mdb~pelorin-compact.AbCdEf12.txt",
                                   "survey.mdb~pelorin-copy.AbCdEf12"};
    struct Case {
        const char* name;
        std::function<void(const QString& survey)> make;
        const char* refusal;  // a part of the message; none: the survey opens
        const char* files;    // the file rows the survey and its backup hold after
        bool backup_is_the_survey_as_it_was;
    };
    const std::vector<Case> cases = {
        {"hot journal",
         [&](const QString& survey) {
             const QString scratch = path_in("scratch_hot.mdb");
             survey_holding(scratch, kept.split(','));
             // Enough rows that the open transaction spills into the file.
             snapshot_while_writing(
                 scratch, survey, {"PRAGMA cache_size = 2", "BEGIN"},
                 {"INSERT INTO FileTable (SurveyFile) VALUES ('half.edi')",
                  "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 300) "
                  "INSERT INTO ReadingsDataTable (FileID, DataBinary) "
                  "SELECT k, zeroblob(3000) FROM n"},
                 {"-journal"});
         },
         nullptr, "a.edi,b.edi", false},
        {"log of a killed session",
         [&](const QString& survey) {
             const QString scratch = path_in("scratch_wal.mdb");
             survey_holding(scratch, kept.split(','));
             snapshot_while_writing(
                 scratch, survey, {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0"},
                 {"INSERT INTO FileTable (SurveyFile) VALUES ('c.edi')", "VACUUM",
                  "INSERT INTO FileTable (SurveyFile) VALUES ('d.edi')", "BEGIN",
                  "INSERT INTO FileTable (SurveyFile) VALUES ('uncommitted.edi')"},
                 {"-wal", "-shm"});
         },
         nullptr, "a.edi,b.edi,c.edi,d.edi", false},
        {"journal of a writer killed before its first sync",
         [&](const QString& survey) {
             survey_holding(survey, kept.split(','));
             // The header as SQLite begins it: the mark left blank until the
             // journal is on the disk, the page count, sector and page size.
             QByteArray journal(4096 + 512, '\0');
             journal.replace(12, 16, QByteArray::fromHex("8de2c3090000008e0000020000001000"));
             journal.replace(512, 16, "SQLite format 3");
             write_file(survey + "-journal", journal);
         },
         nullptr, "a.edi,b.edi", true},
        {"leftovers of a killed open",
         [&](const QString& survey) {
             survey_holding(survey, kept.split(','));
             const QString folder = QFileInfo(survey).path() + '/';
             for (const QString& name : leftovers + strangers)
                 write_file(folder + name, file_bytes(survey).left(3000));
         },
         nullptr, "a.edi,b.edi", true},
        {"read-only file",
         [&](const QString& survey) {
             survey_holding(survey, kept.split(','));
             ASSERT_EQ(::chmod(QFile::encodeName(survey).constData(), 0444), 0);
         },
         "is read-only", nullptr, false},
        {"read-only folder",
         [&](const QString& survey) {
             survey_holding(survey, kept.split(','));
             ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(survey).path()).constData(), 0555), 0);
         },
         "the folder", nullptr, false},
        {"damaged root page",
         [&](const QString& survey) {
             survey_holding(survey, kept.split(','));
             damage_root_page(survey, kFileTable);
         },
         "damaged", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path_in(QString::fromLatin1(c.name).replace(' ', '_'));
        QDir().mkpath(folder);
        const QString survey = folder + "/survey.mdb";
        c.make(survey);
        if (HasFatalFailure()) return;
        const std::string sha_before = sha256(survey);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(survey).constData(), &before), 0);
        const QStringList listing_before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        const QString answer = survey_db::open_database(survey);
        close_survey();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString backup = folder + "/survey.bak";
        if (c.refusal) {
            EXPECT_TRUE(answer.startsWith("An error occurred while opening the database: ") &&
                        answer.contains(QLatin1String(c.refusal)))
                << answer.toStdString();
            EXPECT_TRUE(answer.contains(QLatin1String("left as it is"))) << answer.toStdString();
            // Untouched: bytes, owner, permissions; no backup, nothing beside.
            EXPECT_EQ(sha256(survey), sha_before);
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(survey).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(text(QDir(folder).entryList(QDir::Files | QDir::Hidden)),
                      text(listing_before));
            continue;
        }
        EXPECT_EQ(answer.toStdString(), "");
        // One survey and its backup (and the strangers a killed open did
        // not make); no journal, log or index of a log beside them.
        QStringList expected_listing{"survey.bak", "survey.mdb"};
        if (QLatin1String(c.name) == QLatin1String("leftovers of a killed open"))
            expected_listing += strangers;
        expected_listing.sort();
        QStringList listing = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        listing.sort();
        EXPECT_EQ(text(listing), text(expected_listing));
        const QStringList expected = QStringList{"ok"} + QString::fromLatin1(c.files).split(',');
        EXPECT_EQ(text(files_and_check(survey)), text(expected));
        EXPECT_EQ(text(files_and_check(backup)), text(expected));
        if (c.backup_is_the_survey_as_it_was) {
            EXPECT_EQ(sha256(backup), sha_before);
        }
    }
}

// A damaged survey is told by the first three problems SQLite's check finds
// and how many more, not by a list of hundreds. The damage: the header
// forgets the list of free pages, and each free page is then a problem of
// its own ("Page N is never used"); SQLite's count of free pages, read
// before, says how many.
TEST_F(OpenTest, DamagedSurveyIsToldByItsFirstProblemsAndHowManyMore) {
    for (const int readings : {2, 130, 1100}) {
        SCOPED_TRACE(readings);
        const QString survey = path_in(QStringLiteral("survey%1.mdb").arg(readings));
        survey_holding(survey, {"a.edi"});
        add_readings(survey, readings, "zeroblob(4000)");
        int free_pages = 0;
        {
            Database db;
            db.open(survey);
            db.exec("DELETE FROM ReadingsDataTable");
            Statement st = db.prepare("PRAGMA freelist_count");
            ASSERT_TRUE(st.step());
            free_pages = st.get_int(0);
        }
        ASSERT_GE(free_pages, readings);
        {
            QFile f(survey);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(32);  // the first page of the free list and their count
            f.write(QByteArray(8, '\0'));
        }
        const QString answer = survey_db::open_database(survey);
        close_survey();
        const QString head = "An error occurred while opening the database: the file is damaged (";
        ASSERT_TRUE(answer.startsWith(head)) << answer.toStdString();
        const qsizetype end = answer.indexOf(')', head.size());
        ASSERT_GT(end, 0) << answer.toStdString();
        QStringList told = answer.mid(head.size(), end - head.size()).split("; ");
        const QRegularExpression page(
            QRegularExpression::anchoredPattern("Page \\d+ is never used"));
        if (free_pages > 3) {
            const QString more = told.takeLast();
            if (free_pages < 1000) {
                EXPECT_EQ(more, QStringLiteral("and %1 more").arg(free_pages - 3));
            } else {
                // The check stops counting somewhere: never more than there are.
                const QRegularExpressionMatch m =
                    QRegularExpression("^and at least (\\d+) more$").match(more);
                ASSERT_TRUE(m.hasMatch()) << more.toStdString();
                EXPECT_LE(m.captured(1).toInt(), free_pages - 3);
                EXPECT_GE(m.captured(1).toInt(), 97);
            }
        }
        ASSERT_EQ(told.size(), std::min(free_pages, 3)) << answer.toStdString();
        for (const QString& problem : told)
            EXPECT_TRUE(page.match(problem).hasMatch()) << problem.toStdString();
        EXPECT_TRUE(answer.endsWith(
            "). It was not compacted and was left as it is; no backup was written."))
            << answer.toStdString();
    }
}

// A survey whose tables lack columns the program reads or writes is refused
// before anything is done to it, naming the table and the columns; letter
// case does not count in a column's name. Every table of the schema is
// checked: each in turn lacks its last column.
TEST_F(OpenTest, SurveyWhoseTablesLackColumnsIsRefusedNamingThem) {
    struct Case {
        std::string table;
        std::vector<std::string> dropped;  // empty: every column but ID
        std::string message;               // empty: the survey opens
    };
    std::vector<Case> cases = {
        {kReadingsDataTable,
         {"DataBinary"},
         "the table ReadingsDataTable has no column DataBinary"},
        {kStationsTable,
         {},
         "the table StationsTable has no columns SurveyLine, Station, LocalX, LocalY, MapX, MapY, "
         "Elevation"},
        {kFileTable, {"SurveyFile"}, "the table FileTable has no column SurveyFile"},
        {kFileTable, {}, ""},  // the columns of the schema, in capitals
    };
    // The schema's list is every table a new survey holds.
    const QString fresh = path_in("fresh.mdb");
    int status = 0;
    ASSERT_EQ(survey_db::create_database(fresh, status), QString());
    std::vector<std::string> in_fresh;
    {
        Database db;
        db.open(fresh, Database::Mode::ReadOnly);
        Statement st = db.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name");
        while (st.step()) in_fresh.push_back(st.get_text(0).toStdString());
    }
    std::vector<std::string> listed;
    for (const auto& t : survey_tables()) {
        listed.push_back(t.plain_name);
        const std::string last = t.columns.back().name;
        cases.push_back(
            {t.plain_name, {last}, "the table " + listed.back() + " has no column " + last});
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, in_fresh);
    EXPECT_EQ(listed.size(), 8u);

    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + ": " + c.message);
        const QString p = path_in(QStringLiteral("incomplete%1.mdb").arg(++made));
        {
            Database db;
            db.open(p, Database::Mode::Create);
            Transaction tr(db);
            for (const auto& t : survey_tables()) {
                if (t.plain_name != c.table) {
                    create_table(db, t);
                    continue;
                }
                TableDef cut = t;
                std::vector<std::string> upper;  // kept alive for the names
                cut.columns.clear();
                for (const auto& col : t.columns) {
                    const bool drop =
                        !c.message.empty() &&
                        (c.dropped.empty() ? std::string(col.name) != "ID"
                                           : std::find(c.dropped.begin(), c.dropped.end(),
                                                       col.name) != c.dropped.end());
                    if (!drop) cut.columns.push_back(col);
                }
                if (c.message.empty()) {
                    for (const auto& col : cut.columns)
                        upper.push_back(QString::fromLatin1(col.name).toUpper().toStdString());
                    for (size_t k = 0; k < upper.size(); ++k)
                        cut.columns[k].name = upper[k].c_str();
                }
                create_table(db, cut);
            }
            tr.commit();
        }
        const QByteArray before = file_bytes(p);
        const QStringList listing = files_in_folder();

        // Found before the open survey is closed for this one, in the
        // open's own words.
        const QString refusal = survey_file_refusal(p);
        const QString answer = survey_db::open_database(p);
        EXPECT_EQ(refusal.toStdString(), answer.toStdString());
        close_survey_connection();
        const bool opened = database_open;
        database_open = false;
        if (c.message.empty()) {
            EXPECT_EQ(answer.toStdString(), "");
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(answer.toStdString(), "An error occurred while opening the database: " +
                                            c.message + ". The file was left as it is.");
        EXPECT_TRUE(file_bytes(p) == before);
        EXPECT_EQ(files_in_folder(), listing);  // no backup, nothing beside
    }
}

// A journal beside the survey that does not belong to it (its header
// sound, its pages garbage) is played into the survey by SQLite and cuts
// it. The survey and the journal are copied aside before, and the copy is
// kept and named when the settled survey fails its check; an earlier copy
// is never replaced, and the copy without the journal is the whole survey.
TEST_F(OpenTest, ForeignJournalIsPlayedOnlyAfterTheSurveyIsCopiedAside) {
    const QString survey = path_in("survey.mdb");
    survey_holding(survey, {"a.edi", "b.edi"});
    add_readings(survey, 100, "randomblob(5000)");
    const QByteArray whole = file_bytes(survey);
    ASSERT_GT(whole.size(), 100 * 4096);
    const QByteArray journal = foreign_journal();

    const QString kept = survey + ".before-recovery";
    for (const QString& copy : {kept, kept + ".2"}) {
        SCOPED_TRACE(copy.toStdString());
        write_file(survey, whole);
        write_file(survey + "-journal", journal);
        const QString answer = survey_db::open_database(survey);
        close_survey();
        expect_damaged_and_kept(answer, copy, whole, journal);
        EXPECT_FALSE(QFile::exists(backup_path_for(survey)));
    }
    // The first copy was not replaced by the second; nothing else beside.
    EXPECT_TRUE(file_bytes(kept) == whole);
    EXPECT_EQ(files_in_folder(),
              (QStringList{"survey.mdb", "survey.mdb.before-recovery",
                           "survey.mdb.before-recovery-journal", "survey.mdb.before-recovery.2",
                           "survey.mdb.before-recovery.2-journal"}));

    // Without the journal the copy is the whole survey, and opens.
    const QString rescued = path_in("rescued.mdb");
    ASSERT_TRUE(QFile::copy(kept, rescued));
    ASSERT_EQ(survey_db::open_database(rescued).toStdString(), "");
    Statement st = survey_database.prepare("SELECT COUNT(*) FROM ReadingsDataTable");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_int(0), 100);
    st = Statement();
    close_survey();
    EXPECT_EQ(text(files_and_check(rescued)), "ok, a.edi, b.edi");
}

// An open killed as a crash would end it (the unwinding never reaches the
// open's own clean-up).
struct Killed {};

// An open that runs whole leaves no temporary file of its own, also where
// an earlier open was killed:
// - at its last rename, which leaves the survey and its backup as two names
//   of one file: the next open makes its backup of that file by a second
//   name and a rename onto the backup, which then changes nothing;
// - once the copy of the survey before its recovery had its name: the next
//   open keeps that copy, the survey as it was before any recovery, in
//   place of making one of the survey the killed recovery may have touched.
//   It goes once the survey passes the check, whether that open recovers
//   the survey or finds it settled; when the survey fails the check it
//   stays, named in the message, and no later open removes it.
TEST_F(OpenTest, AnOpenThatRunsWholeLeavesNothingOfItsOwn) {
    {
        SCOPED_TRACE("backup and survey one file");
        const QString survey = path_in("linked.mdb");
        survey_holding(survey, {"a.edi"});
        add_readings(survey, 200, "randomblob(3000)");
        {
            Database db;
            db.open(survey);
            db.exec("DELETE FROM ReadingsDataTable WHERE ID > 20");
        }
        const std::string before = sha256(survey);
        ASSERT_EQ(::link(QFile::encodeName(survey).constData(),
                         QFile::encodeName(path_in("linked.bak")).constData()),
                  0);
        ASSERT_EQ(survey_db::open_database(survey).toStdString(), "");
        close_survey();
        EXPECT_EQ(text(files_in_folder()), "linked.bak, linked.mdb");
        EXPECT_EQ(sha256(path_in("linked.bak")), before);
        struct stat bak {
        }, mdb{};
        ASSERT_EQ(::stat(QFile::encodeName(path_in("linked.bak")).constData(), &bak), 0);
        ASSERT_EQ(::stat(QFile::encodeName(survey).constData(), &mdb), 0);
        EXPECT_NE(bak.st_ino, mdb.st_ino);
        QFile::remove(survey);
        QFile::remove(path_in("linked.bak"));
    }

    const QByteArray foreign = foreign_journal();
    struct Case {
        const char* name;
        bool foreign_journal;
        bool settled_in_between;
    };
    const Case cases[] = {{"log played in by the next open", false, false},
                          {"log played in by another program", false, true},
                          {"foreign journal", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path_in(QString::fromLatin1(c.name).replace(' ', '_'));
        QDir().mkpath(folder);
        const QString survey = folder + "/survey.mdb";
        QByteArray whole;
        if (c.foreign_journal) {
            survey_holding(survey, {"a.edi"});
            add_readings(survey, 100, "randomblob(5000)");
            whole = file_bytes(survey);
            write_file(survey + "-journal", foreign);
        } else {
            const QString scratch = folder + "/scratch.mdb";
            survey_holding(scratch, {"a.edi"});
            snapshot_while_writing(
                scratch, survey, {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0"},
                {"INSERT INTO FileTable (SurveyFile) VALUES ('late.edi')"}, {"-wal", "-shm"});
            QFile::remove(scratch);
            QFile::remove(scratch + "-wal");
            QFile::remove(scratch + "-shm");
        }
        if (HasFatalFailure()) return;

        const qsizetype files_before = QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
        survey_recovery_beginning = [](const QString&) { throw Killed{}; };
        EXPECT_THROW(survey_db::open_database(survey), Killed);
        survey_recovery_beginning = nullptr;
        // The copy had its name then, and the kill left it.
        EXPECT_GT(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), files_before);
        if (c.settled_in_between) {
            Database db;
            db.open(survey);
            db.prepare("SELECT COUNT(*) FROM FileTable").run();
        }

        const QString answer = survey_db::open_database(survey);
        close_survey();
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (!c.foreign_journal) {
            EXPECT_EQ(answer.toStdString(), "");
            EXPECT_EQ(text(left), "survey.bak, survey.mdb");
            EXPECT_EQ(text(files_and_check(survey)), "ok, a.edi, late.edi");
            continue;
        }
        const QString kept = survey + ".before-recovery";
        expect_damaged_and_kept(answer, kept, whole, foreign);
        const std::string kept_left =
            "survey.mdb, survey.mdb.before-recovery, survey.mdb.before-recovery-journal";
        EXPECT_EQ(text(left), kept_left);
        // The survey is still damaged, and the copy kept for it stays.
        const QString again = survey_db::open_database(survey);
        EXPECT_TRUE(again.startsWith("An error occurred while opening the database: ") &&
                    again.contains("malformed"))
            << again.toStdString();
        close_survey();
        EXPECT_EQ(text(QDir(folder).entryList(QDir::Files | QDir::Hidden)), kept_left);
        EXPECT_TRUE(file_bytes(kept) == whole);
    }
}

// A survey opened through a symbolic link (to the file, to another link,
// or to its folder) is the real file: the settling, the backup, the
// compaction and the rename all happen beside it, the link stays the same
// link, and what is written while it is open reaches the real file.
TEST_F(OpenTest, SurveyOpenedThroughALinkIsCompactedBesideTheRealFile) {
    struct Case {
        const char* name;
        const char* link;    // in the folder "links"
        const char* target;  // what the link says
    };
    const Case cases[] = {
        {"link to the file", "L5.mdb", "../data/survey.mdb"},
        {"link to a link", "L6.mdb", "L5.mdb"},
        {"link to the folder", "folder", "../data"},
    };
    QDir().mkpath(path_in("data"));
    QDir().mkpath(path_in("links"));
    const QString real = path_in("data/survey.mdb");
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = path_in(QStringLiteral("links/") + c.link);
        ASSERT_EQ(::symlink(c.target, QFile::encodeName(link).constData()), 0);
        const QString chosen = QLatin1String(c.name) == QLatin1String("link to the folder")
                                   ? link + "/survey.mdb"
                                   : link;
        // A survey worth compacting, a log a killed session left beside
        // the real file.
        QFile::remove(real);
        QFile::remove(backup_path_for(real));
        survey_holding(real, {"a.edi"});
        add_readings(real, 100, "zeroblob(5000)");
        {
            Database db;
            db.open(real);
            db.exec("DELETE FROM ReadingsDataTable WHERE ID % 3 = 0");
            db.exec("PRAGMA journal_mode = WAL");
            db.exec("PRAGMA wal_autocheckpoint = 0");
            db.exec("INSERT INTO FileTable (SurveyFile) VALUES ('in the log.edi')");
            ASSERT_TRUE(QFile::copy(real, real + ".held"));
            ASSERT_TRUE(QFile::copy(real + "-wal", real + ".held-wal"));
        }
        ASSERT_TRUE(QFile::rename(real + ".held", real + "x") && QFile::remove(real) &&
                    QFile::rename(real + "x", real));
        ASSERT_TRUE(QFile::rename(real + ".held-wal", real + "-wal"));
        const std::string link_target = QFile::symLinkTarget(link).toStdString();
        const ino_t real_before = inode(real);

        ASSERT_EQ(survey_db::open_database(chosen).toStdString(), "");
        survey_database.prepare("INSERT INTO FileTable (SurveyFile) VALUES (?)")
            .bind_all(QStringLiteral("after %1.edi").arg(++added))
            .run();
        close_survey();

        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(link).toStdString(), link_target);
        EXPECT_NE(inode(real), real_before);  // compacted into a new file
        const QFileInfo backup(path_in("data/survey.bak"));
        EXPECT_TRUE(backup.isFile() && !backup.isSymLink());
        EXPECT_EQ(text(files_and_check(backup.filePath())), "ok, a.edi, in the log.edi");
        EXPECT_EQ(
            text(files_and_check(real)),
            text({"ok", "a.edi", QStringLiteral("after %1.edi").arg(added), "in the log.edi"}));
        EXPECT_EQ(count(real, "PRAGMA freelist_count"), 0);
        // Beside the links only the links; beside the survey its backup.
        QStringList links;
        for (int k = 0; k <= int(&c - cases); ++k) links << QLatin1String(cases[k].link);
        links.sort(Qt::CaseInsensitive);
        EXPECT_EQ(text(QDir(path_in("links"))
                           .entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot)),
                  text(links));
        EXPECT_EQ(text(QDir(path_in("data")).entryList(QDir::Files | QDir::Hidden)),
                  "survey.bak, survey.mdb");
    }
}

// A program in the middle of a transaction keeps its journal beside the
// survey, its header not yet finished, as a killed one would: while it holds
// the survey, the open refuses and leaves the journal; once it is done, the
// survey opens with what it committed.
TEST_F(OpenTest, SurveyInAnotherProgramsTransactionIsRefusedUntilItEnds) {
    const QString survey = path_in("survey.mdb");
    survey_holding(survey, {"a.edi"});
    Database other;
    other.open(survey);
    other.exec("BEGIN IMMEDIATE");
    other.prepare("INSERT INTO FileTable (SurveyFile) VALUES ('b.edi')").run();
    ASSERT_TRUE(QFile::exists(survey + "-journal"));
    const QByteArray journal = file_bytes(survey + "-journal");
    const std::string sha_before = sha256(survey);

    const QString answer = survey_db::open_database(survey);
    EXPECT_TRUE(
        answer.startsWith("An error occurred while opening the database: the survey is in "
                          "use by another program"))
        << answer.toStdString();
    EXPECT_FALSE(database_open);
    EXPECT_TRUE(file_bytes(survey + "-journal") == journal);
    EXPECT_EQ(sha256(survey), sha_before);
    EXPECT_FALSE(QFile::exists(backup_path_for(survey)));
    EXPECT_EQ(files_in_folder(), (QStringList{"survey.mdb", "survey.mdb-journal"}));

    other.exec("COMMIT");
    other.close();
    ASSERT_EQ(survey_db::open_database(survey).toStdString(), "");
    close_survey();
    EXPECT_EQ(text(files_and_check(survey)), "ok, a.edi, b.edi");
}

// A survey another user owns (or in another user's folder) that this user
// may not write is refused as a read-only one. Shown through a child
// process run as the user "nobody", since root may write every file.
TEST_F(OpenTest, SurveyTheUserMayNotWriteIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a survey to another user; the read-only file and "
                        "folder of TroubleBesideOrInsideTheSurvey show the refusal for this user";
    const uid_t nobody = 65534;
    QTemporaryDir top;  // a folder every user may pass through
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    struct Case {
        const char* name;
        mode_t folder_mode;
        mode_t file_mode;
        const char* refusal;
    };
    const Case cases[] = {
        {"file_of_another_user", 0777, 0644, "is read-only"},
        {"folder_of_another_user", 0755, 0666, "the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = top.path() + '/' + c.name;
        QDir().mkpath(folder);
        const QString survey = folder + "/survey.mdb";
        survey_holding(survey, {"a.edi"});
        ASSERT_EQ(::chmod(QFile::encodeName(survey).constData(), c.file_mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder_mode), 0);
        const std::string sha_before = sha256(survey);

        survey_test::ChildProcess child({"open", survey}, nobody, nobody);
        ASSERT_TRUE(child.started());
        child.read_until("");
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(child.lines().size(), 1u);
        const QString answer = QString::fromStdString(child.lines()[0]);
        EXPECT_TRUE(answer.contains(QLatin1String(c.refusal))) << answer.toStdString();
        EXPECT_EQ(sha256(survey), sha_before);
        EXPECT_EQ(text(QDir(folder).entryList(QDir::Files | QDir::Hidden)), "survey.mdb");
    }
}

}  // namespace
