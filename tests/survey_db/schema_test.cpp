// The survey file's tables, columns, widths and indexes as New Database makes them.
#include <map>

#include "survey_db/sqlite_db.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

using testenv::file_bytes;
using testenv::write_file;

// These tests create a survey file through the fixture and then inspect the result from outside,
// by reading SQLite's own catalogue, inserting rows or listing the folder. The schema test
// compares tables, columns and indexes with lists written out by hand, so a change to the schema
// must be made here as well. The other two check behaviour: limits and identifiers when rows are
// written, and what is left on disk when creation fails. The path to create travels through the
// shared database_path, which has to be set before create_database is called.
class SchemaTest : public survey_test::SurveyTest {};

// Returns name and declared type pairs in declaration order. A table that does not exist gives an
// empty list rather than an error, so callers compare against a full list or check the size.
std::vector<std::pair<std::string, std::string>> columns_of(Database& db,
                                                            const std::string& table) {
    std::vector<std::pair<std::string, std::string>> cols;
    Statement st = db.prepare("SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    st.bind_all(QString::fromStdString(table));
    while (st.step()) cols.emplace_back(st.get_text(0).toStdString(), st.get_text(1).toStdString());
    return cols;
}

TEST_F(SchemaTest, NewSurveyHoldsTheEightTablesInDocumentedFormAndNoRows) {
    const QString path = make_survey();
    Database db;
    db.open(path, Database::Mode::ReadOnly);

    std::map<std::string, int> tables;
    // Names starting with sqlite_ belong to SQLite itself, such as sqlite_sequence, which it adds
    // for AUTOINCREMENT, and must not count towards the eight.
    Statement names = db.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (names.step()) tables[names.get_text(0).toStdString()] = 0;
    ASSERT_EQ(tables.size(), 8u);
    for (auto& [name, rows] : tables) {
        // The brackets quote the name, because at least one table name contains spaces.
        Statement count = db.prepare("SELECT COUNT(*) FROM [" + name + "]");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.get_int(0), 0) << name;
    }
    EXPECT_TRUE(tables.count("Projection Defintion Table"));  // spelled so

    // Column orders from the table definitions; DipoleLength and SampleRate
    // come in opposite orders in the two tables.
    using Cols = std::vector<std::pair<std::string, std::string>>;
    // The vectors are compared whole, so a missing, extra, renamed, retyped or moved column fails
    // the test.
    EXPECT_EQ(columns_of(db, "FileTable"), (Cols{{"ID", "INTEGER"},
                                                 {"SurveyFile", "TEXT(255)"},
                                                 {"DateCollected", "DATETIME"},
                                                 {"DateAnalysed", "DATETIME"},
                                                 {"LineNumber", "TEXT(32)"},
                                                 {"Station", "DOUBLE"},
                                                 {"EventNumber", "LONG"},
                                                 {"ReferenceType", "LONG"},
                                                 {"ReductionType", "LONG"},
                                                 {"SampleRate", "SINGLE"},
                                                 {"DipoleLength", "SINGLE"},
                                                 {"StationSpacing", "SINGLE"},
                                                 {"Orientation", "SINGLE"},
                                                 {"Filter", "TEXT(16)"}}));
    EXPECT_EQ(columns_of(db, "ReadingsDataTable"), (Cols{{"ID", "INTEGER"},
                                                         {"FileID", "LONG"},
                                                         {"StationID", "LONG"},
                                                         {"LocationID", "LONG"},
                                                         {"LineNumber", "TEXT(32)"},
                                                         {"Station", "DOUBLE"},
                                                         {"EventNumber", "LONG"},
                                                         {"ReferenceType", "LONG"},
                                                         {"ReductionType", "LONG"},
                                                         {"DataType", "TEXT(8)"},
                                                         {"DipoleLength", "SINGLE"},
                                                         {"SampleRate", "SINGLE"},
                                                         {"ResOffset", "SINGLE"},
                                                         {"PhaseOffset", "SINGLE"},
                                                         {"MergeFrequency", "SINGLE"},
                                                         {"UseReading", "BIT"},
                                                         {"UseResistivity", "BIT"},
                                                         {"UsePhase", "BIT"},
                                                         {"NumFrequencies", "LONG"},
                                                         {"NumFields", "LONG"},
                                                         {"FreqBinary", "LONGBINARY"},
                                                         {"DataBinary", "LONGBINARY"},
                                                         {"MaskBinary", "LONGBINARY"}}));
    const auto proj = columns_of(db, "Projection Defintion Table");
    // An assertion, not an expectation: the indexing below, up to proj[13], would run past the end
    // of a shorter list.
    ASSERT_EQ(proj.size(), 14u);
    EXPECT_EQ(proj[0], (std::pair<std::string, std::string>{"ID", "LONG"}));
    EXPECT_EQ(proj[1], (std::pair<std::string, std::string>{"Name", "TEXT(32)"}));
    EXPECT_EQ(proj[13].first, "ZoneNumber");
    EXPECT_EQ(columns_of(db, "SurveyHeader").size(), 15u);
    const auto mask = columns_of(db, "MaskDefinitionTable");
    ASSERT_EQ(mask.size(), 20u);
    EXPECT_EQ(mask[11].first, "UseFrequency");
    EXPECT_EQ(mask[19].first, "Failed_7");
    EXPECT_EQ(columns_of(db, "ReadingsFrequencyTable").size(), 5u);
    EXPECT_EQ(columns_of(db, "StationsTable"), columns_of(db, "LocationLookupTable"));
    // Needed beside the comparison above, which would also hold if both tables were missing and
    // both lists empty.
    EXPECT_EQ(columns_of(db, "StationsTable").size(), 8u);

    // Six unique indexes, none on the station tables; besides them plain
    // look-up indexes: the files by name, the readings by their file, the
    // stations and the locations by line and station, the locations by
    // local X.
    std::map<std::string, std::string> unique, lookup;
    // Indexes that SQLite creates by itself for constraints have a NULL sql and are left out. The
    // LIKE yields 1 for a unique index and 0 otherwise, and the subquery joins the indexed columns
    // with commas.
    Statement idx = db.prepare(
        "SELECT name, tbl_name, sql LIKE 'CREATE UNIQUE INDEX %', "
        "(SELECT group_concat(name) FROM pragma_index_info(m.name)) FROM sqlite_master m "
        "WHERE type = 'index' AND sql IS NOT NULL");
    // Unique indexes are recorded with their table only, look-up indexes with their columns too:
    // StationsNameIndex becomes "StationsTable(SurveyLine,Station)".
    while (idx.step()) {
        const std::string name = idx.get_text(0).toStdString();
        if (idx.get_int(2))
            unique[name] = idx.get_text(1).toStdString();
        else
            lookup[name] = (idx.get_text(1) + '(' + idx.get_text(3) + ')').toStdString();
    }
    // Comparing whole maps also catches an index that was added without being listed here.
    EXPECT_EQ(unique, (std::map<std::string, std::string>{
                          {"SurveyHeaderIndex", "SurveyHeader"},
                          {"MaskDefinitionIndex", "MaskDefinitionTable"},
                          {"FileIndex", "FileTable"},
                          {"ReadingsDataIndex", "ReadingsDataTable"},
                          {"ReadingsFrequencyIndex", "ReadingsFrequencyTable"},
                          {"Projection Defintion Index", "Projection Defintion Table"}}));
    EXPECT_EQ(lookup, (std::map<std::string, std::string>{
                          {"FileNameIndex", "FileTable(SurveyFile)"},
                          {"ReadingsFileIndex", "ReadingsDataTable(FileID)"},
                          {"StationsNameIndex", "StationsTable(SurveyLine,Station)"},
                          {"LocationNameIndex", "LocationLookupTable(SurveyLine,Station)"},
                          {"LocationPositionIndex", "LocationLookupTable(LocalX)"}}));
}

TEST_F(SchemaTest, TextWidthsAreEnforcedAndCountersNeverReuseIdentifiers) {
    const QString path = make_survey();
    Database db;
    db.open(path);
    Statement ins = db.prepare("INSERT INTO FileTable (SurveyFile, LineNumber) VALUES (?, ?)");
    // Just inside and just outside the width of 32 characters (the limit
    // counts characters, not bytes: "é" is two bytes in UTF-8).
    ins.bind_all(QStringLiteral("a.edi"), QString(32, QChar(0xE9)));
    // These 32 characters take 64 bytes in UTF-8, so a limit that counted bytes would reject them.
    EXPECT_NO_THROW(ins.run());
    ins.reset();
    ins.bind_all(QStringLiteral("b.edi"), QString(33, 'x'));
    // SQLite itself ignores the number in TEXT(32), so this error shows that the survey file
    // carries a check of its own.
    EXPECT_THROW(ins.run(), DbError);

    // With the table empty, an ordinary SQLite rowid would start again at 1. The first insert took
    // 1 and the rejected one stored nothing, so the next must get 2.
    db.exec("DELETE FROM FileTable");
    ins.reset();
    ins.bind_all(QStringLiteral("c.edi"), QStringLiteral("L1"));
    ins.run();
    EXPECT_EQ(db.last_insert_rowid(), 2);  // ID 1 was used and deleted
}

TEST_F(SchemaTest, CreationFailuresLeaveNothingBehind) {
    // A folder that does not exist: status -1 and no message.
    database_path = path_in("no such folder/survey.mdb");
    int status = 0;
    create_database(status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(shown.empty());

    // An existing file is never overwritten.
    const QString existing = path_in("old.mdb");
    write_file(existing, "keep me");
    database_path = existing;
    // Cleared again so that the -1 left by the first case cannot satisfy the check below.
    status = 0;
    create_database(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(file_bytes(existing), QByteArray("keep me"));
    // The listing includes hidden files, so a leftover temporary or journal file from either
    // attempt would show up here.
    EXPECT_EQ(files_in_folder(), QStringList{"old.mdb"});
}

}  // namespace
