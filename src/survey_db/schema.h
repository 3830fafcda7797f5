// The survey file's eight tables: their columns in order, type words and
// widths, their indexes, and the statements that create them.
//
// Besides its primary index, a table may carry look-up indexes: plain
// (not unique) indexes over the columns by which the program finds rows,
// so that a look-up reads the rows it finds rather than the whole table.
// They change no table, column or value. A new survey is made with them;
// the open adds those a survey of an older version lacks.
//
// Type words map onto SQLite as follows: COUNTER is INTEGER PRIMARY KEY
// AUTOINCREMENT (identifiers are never reused); TEXT(n) keeps its width and a
// CHECK rejects a longer text; LONG, SINGLE, DOUBLE keep their names; BIT
// holds -1 or 0; DATETIME holds ISO text ("yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm:ss"); LONGBINARY is a BLOB (layouts in reading_values.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "survey_db/sqlite_db.h"

namespace survey_db {

struct ColumnDef {
    const char* name;
    const char* type;  // the type word: "COUNTER", "TEXT", "LONG", ...
    int width = 0;     // TEXT width
};

struct TableDef {
    const char* name;        // as written in SQL (the projection table in brackets)
    const char* plain_name;  // the name the file lists
    std::vector<ColumnDef> columns;
    const char* index_name = nullptr;  // unique primary index, when the table has one
    const char* index_columns = nullptr;
};

// A look-up index: its name, the table (plain_name form) and the columns.
struct LookupIndexDef {
    const char* name;
    const char* table;
    const char* columns;
};

// Table names (plain_name form).
inline constexpr const char* kSurveyHeader = "SurveyHeader";
inline constexpr const char* kMaskDefinitionTable = "MaskDefinitionTable";
inline constexpr const char* kFileTable = "FileTable";
inline constexpr const char* kReadingsDataTable = "ReadingsDataTable";
inline constexpr const char* kReadingsFrequencyTable = "ReadingsFrequencyTable";
inline constexpr const char* kStationsTable = "StationsTable";
inline constexpr const char* kLocationLookupTable = "LocationLookupTable";
inline constexpr const char* kProjectionTable = "Projection Defintion Table";
// The projection table as SQL must name it.
inline constexpr const char* kProjectionTableSql = "[Projection Defintion Table]";

// The eight tables in the order they are created.
const std::vector<TableDef>& survey_tables();
// The definition of one table by its plain name, or nullptr.
const TableDef* find_table(std::string_view plain_name);

// "CREATE TABLE ..." of a table, and the statements that make its indexes
// in a new survey: "CREATE UNIQUE INDEX ..." of its primary index, then
// those of its look-up indexes, separated by semicolons (empty when the
// table has none), to be run together.
std::string create_table_sql(const TableDef& table);
std::string create_index_sql(const TableDef& table);

// Creates one table and its primary index on `db`, as every version made
// them (throws DbError).
void create_table(Database& db, const TableDef& table);

// The look-up indexes of the survey tables.
const std::vector<LookupIndexDef>& lookup_indexes();
// "CREATE INDEX IF NOT EXISTS ..." of a look-up index.
std::string create_lookup_index_sql(const LookupIndexDef& index);

// The names of the seven tables the open check counts.
const std::vector<std::string>& required_table_names();

}  // namespace survey_db
