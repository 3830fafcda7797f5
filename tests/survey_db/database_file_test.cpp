// Opening a survey: backup beside it, compaction, upgrade, and files that
// are not surveys left exactly as they were.
#include <sys/stat.h>

#include <iomanip>

#include "survey_db/schema.h"
#include "survey_db/sqlite_db.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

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
};

TEST_F(OpenTest, OpenKeepsACopyBesideTheSurveyAndLeavesNoTemporaryFile) {
    const QString path = make_survey(QStringLiteral("Line5.MDB"));
    write_file(path_in("Line5.bak"), "an older backup");
    const QByteArray before = bytes_of(path);

    int status = 0;
    open_database(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(database_open);
    EXPECT_TRUE(survey_database.is_open());
    EXPECT_EQ(bytes_of(path_in("Line5.bak")), before);

    // Closed, the survey is one file again: no log, no temporary file.
    close_database(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(survey_database.is_open());
    EXPECT_EQ(files_in_folder(), (QStringList{"Line5.MDB", "Line5.bak"}));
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
    const QByteArray good_bytes = bytes_of(good);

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
        const QByteArray before = bytes_of(p);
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
        EXPECT_EQ(bytes_of(p), before) << c.name.toStdString();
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

}  // namespace
