/*
 * Keeps the survey's tables and look-up indexes as lists of definitions and builds the SQL that
 * creates them. The table list is made on first use and then shared, and the look-up indexes form
 * a second list tied to it by the plain table name. create_table makes a table with its primary
 * index alone, whereas create_index_sql gives the text for both kinds of index. The definitions
 * hold bare pointers to their names, so these have to be literals or constants that last as long
 * as the program.
 */
#include "survey_db/schema.h"

#include <cstring>

namespace survey_db {

namespace {

// Used for both StationsTable and LocationLookupTable, so a change here alters the two together.
std::vector<ColumnDef> station_columns() {
    return {{"ID", "COUNTER"},    {"SurveyLine", "TEXT", 32}, {"Station", "Double"},
            {"LocalX", "Double"}, {"LocalY", "Double"},       {"MapX", "Double"},
            {"MapY", "Double"},   {"Elevation", "Double"}};
}

// The last entry, the projection table, differs from the others: its ID is a plain LONG, so SQLite
// assigns no identifiers there, and its unique index covers the pair of ID and Name.
std::vector<TableDef> make_tables() {
    std::vector<TableDef> t;
    t.push_back({kSurveyHeader,
                 kSurveyHeader,
                 {{"ID", "COUNTER"},
                  {"PelorinVersion", "TEXT", 16},
                  {"SurveyName", "TEXT", 80},
                  {"SurveyMapProjection", "TEXT", 20},
                  {"SurveyHemisphere", "TEXT", 20},
                  {"SurveyMapDatum", "TEXT", 20},
                  {"SurveySpheroid", "TEXT", 20},
                  {"GridAzimuth", "SINGLE"},
                  {"LocalXorigin", "DOUBLE"},
                  {"LocalYorigin", "DOUBLE"},
                  {"MapXorigin", "DOUBLE"},
                  {"MapYorigin", "DOUBLE"},
                  {"MapZoneNumber", "LONG"},
                  {"CalculationMethod", "LONG"},
                  {"ReductionMethod", "LONG"}},
                 "SurveyHeaderIndex",
                 "ID"});
    TableDef mask{kMaskDefinitionTable,
                  kMaskDefinitionTable,
                  {{"ID", "COUNTER"},
                   {"MaskDescription", "TEXT", 255},
                   {"CurrentMin", "SINGLE"},
                   {"CurrentMax", "SINGLE"},
                   {"FrequencyMin", "SINGLE"},
                   {"FrequencyMax", "SINGLE"},
                   {"SEMMax", "SINGLE"},
                   {"CagniardScatter", "SINGLE"},
                   {"EFieldScatter", "SINGLE"},
                   {"HFieldScatter", "SINGLE"},
                   {"NumUseFrequency", "LONG"},
                   {"UseFrequency", "LONGBINARY"}},
                  "MaskDefinitionIndex",
                  "ID"};
    // Written out as literals because a column keeps just the pointer; names put together in the
    // loop would be gone once it ended.
    static const char* failed[] = {"Failed_0", "Failed_1", "Failed_2", "Failed_3",
                                   "Failed_4", "Failed_5", "Failed_6", "Failed_7"};
    for (const char* f : failed) mask.columns.push_back({f, "LONG"});
    t.push_back(mask);
    t.push_back({kFileTable,
                 kFileTable,
                 {{"ID", "COUNTER"},
                  {"SurveyFile", "TEXT", 255},
                  {"DateCollected", "DATETIME"},
                  {"DateAnalysed", "DATETIME"},
                  {"LineNumber", "TEXT", 32},
                  {"Station", "DOUBLE"},
                  {"EventNumber", "LONG"},
                  {"ReferenceType", "LONG"},
                  {"ReductionType", "LONG"},
                  {"SampleRate", "SINGLE"},
                  {"DipoleLength", "SINGLE"},
                  {"StationSpacing", "SINGLE"},
                  {"Orientation", "SINGLE"},
                  {"Filter", "TEXT", 16}},
                 "FileIndex",
                 "ID"});
    // A reading carries its own LineNumber and Station beside StationID, so a station can still be
    // named from a reading when StationsTable has no row for it.
    t.push_back({kReadingsDataTable,
                 kReadingsDataTable,
                 {{"ID", "COUNTER"},
                  {"FileID", "LONG"},
                  {"StationID", "LONG"},
                  {"LocationID", "LONG"},
                  {"LineNumber", "TEXT", 32},
                  {"Station", "DOUBLE"},
                  {"EventNumber", "LONG"},
                  {"ReferenceType", "LONG"},
                  {"ReductionType", "LONG"},
                  {"DataType", "TEXT", 8},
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
                  {"MaskBinary", "LONGBINARY"}},
                 "ReadingsDataIndex",
                 "ID"});
    t.push_back({kReadingsFrequencyTable,
                 kReadingsFrequencyTable,
                 {{"ID", "COUNTER"},
                  {"ReferenceType", "LONG"},
                  {"NumFrequencies", "LONG"},
                  {"FreqBinary", "LONGBINARY"},
                  {"MaskBinary", "LONGBINARY"}},
                 "ReadingsFrequencyIndex",
                 "ID"});
    // No index name is given for these two tables, so they get no primary index statement. ID is
    // already their primary key, and the look-up indexes serve searches by name or position.
    t.push_back({kStationsTable, kStationsTable, station_columns()});
    t.push_back({kLocationLookupTable, kLocationLookupTable, station_columns()});
    // SQLite keeps tables and indexes in one name space, so the primary
    // index over (ID, Name) cannot carry the table's own name.
    t.push_back({kProjectionTableSql,
                 kProjectionTable,
                 {{"ID", "LONG"},
                  {"Name", "TEXT", 32},
                  {"Projection", "Long"},
                  {"Datum", "Long"},
                  {"Hemisphere", "Long"},
                  {"OriginLongitude", "Double"},
                  {"OriginLatitude", "Double"},
                  {"StandardParallel1", "Double"},
                  {"StandardParallel2", "Double"},
                  {"FalseEasting", "DOUBLE"},
                  {"FalseNorthing", "DOUBLE"},
                  {"ScaleFactor", "DOUBLE"},
                  {"ZoneWidth", "Long"},
                  {"ZoneNumber", "Long"}},
                 "[Projection Defintion Index]",
                 "ID, Name"});
    return t;
}

}  // namespace

const std::vector<TableDef>& survey_tables() {
    // Built once and never changed afterwards, so references to it and the pointers find_table
    // returns stay valid for the rest of the run.
    static const std::vector<TableDef> tables = make_tables();
    return tables;
}

const TableDef* find_table(std::string_view plain_name) {
    // Compares the characters, case included, with the plain name. The bracketed SQL form of the
    // projection table therefore finds nothing.
    for (const auto& t : survey_tables())
        if (plain_name == t.plain_name) return &t;
    return nullptr;
}

std::string create_table_sql(const TableDef& table) {
    std::string sql = "CREATE TABLE ";
    // Names go into the statement as they stand, so a name with spaces must already carry its
    // brackets.
    sql += table.name;
    sql += " (";
    bool first = true;
    for (const auto& c : table.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += c.name;
        sql += ' ';
        // The type words are matched exactly: a "Text" in mixed case would fall through to the
        // last branch and get no length check. The number types may vary in case, as SQLite
        // ignores it.
        if (std::strcmp(c.type, "COUNTER") == 0) {
            sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
        } else if (std::strcmp(c.type, "TEXT") == 0) {
            // SQLite does not enforce the width in TEXT(n), so the CHECK does. Filter with width
            // 16 becomes "Filter TEXT(16) CHECK (length(Filter) <= 16)". A NULL passes the check.
            const std::string w = std::to_string(c.width);
            sql += "TEXT(" + w + ") CHECK (length(" + c.name + ") <= " + w + ")";
        } else {
            sql += c.type;
        }
    }
    sql += ")";
    return sql;
}

namespace {

std::string primary_index_sql(const TableDef& table) {
    // An empty text stands for no primary index, and both callers test for it.
    if (!table.index_name) return {};
    return std::string("CREATE UNIQUE INDEX ") + table.index_name + " ON " + table.name + "(" +
           table.index_columns + ")";
}

}  // namespace

std::string create_index_sql(const TableDef& table) {
    std::string sql = primary_index_sql(table);
    for (const auto& index : lookup_indexes()) {
        if (std::strcmp(index.table, table.plain_name) != 0) continue;
        // The separator is added only after an earlier statement. StationsTable, without a primary
        // index, thus starts directly with its look-up index, while FileTable gives its unique
        // index, "; " and then FileNameIndex.
        if (!sql.empty()) sql += "; ";
        sql += create_lookup_index_sql(index);
    }
    return sql;
}

void create_table(Database& db, const TableDef& table) {
    // The table has to exist before its index can name it. The statement has no IF NOT EXISTS, so
    // SQLite refuses a table that is already there.
    db.exec(create_table_sql(table));
    const std::string index = primary_index_sql(table);
    if (!index.empty()) db.exec(index);
}

const std::vector<LookupIndexDef>& lookup_indexes() {
    // Each table is given by its plain name, which create_index_sql compares and
    // create_lookup_index_sql looks up. In an index over two columns the line comes first, so it
    // also serves a search by line alone.
    static const std::vector<LookupIndexDef> indexes = {
        // A file by its name, which a file imported again finds.
        {"FileNameIndex", kFileTable, "SurveyFile"},
        // The readings of a file, which a file imported again deletes.
        {"ReadingsFileIndex", kReadingsDataTable, "FileID"},
        // A station by its line and station.
        {"StationsNameIndex", kStationsTable, "SurveyLine, Station"},
        // The locations near a position (by local X), and those of a line
        // and station.
        {"LocationPositionIndex", kLocationLookupTable, "LocalX"},
        {"LocationNameIndex", kLocationLookupTable, "SurveyLine, Station"},
    };
    return indexes;
}

std::string create_lookup_index_sql(const LookupIndexDef& index) {
    // Turns the plain name into the form SQL needs, which differs for the projection table. A name
    // that is not in the schema is used unchanged.
    const TableDef* table = find_table(index.table);
    return std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON " +
           (table ? table->name : index.table) + "(" + index.columns + ")";
}

const std::vector<std::string>& required_table_names() {
    // ReadingsFrequencyTable is the one table of the schema left out. The projection table appears
    // without brackets, as SQLite's own catalogue lists it.
    static const std::vector<std::string> names = {
        kSurveyHeader,  kFileTable,           kMaskDefinitionTable, kReadingsDataTable,
        kStationsTable, kLocationLookupTable, kProjectionTable};
    return names;
}

}  // namespace survey_db
