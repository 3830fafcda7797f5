// The survey file's eight tables: their columns in order, type words and
// widths, their indexes, and the statements that create them.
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

// "CREATE TABLE ..." and "CREATE UNIQUE INDEX ..." of a table (the index
// text empty when the table has none).
std::string create_table_sql(const TableDef& table);
std::string create_index_sql(const TableDef& table);

// Creates one table and its index on `db` (throws DbError).
void create_table(Database& db, const TableDef& table);

// The names of the seven tables the open check counts.
const std::vector<std::string>& required_table_names();

}  // namespace survey_db
