#include "survey_db/reading_group_index.h"

#include "survey_db/state.h"

namespace survey_db {

namespace {

// Asked for every group the reduction looks up: the statement is prepared
// once and runs as a no-op once the index is there.
void create_quietly(const char* sql) {
    if (!survey_database.is_open()) return;
    try {
        survey_database.cached(sql)->run();
    } catch (const DbError&) {
    }
}

}  // namespace

void ensure_reading_group_index() {
    create_quietly(
        "CREATE INDEX IF NOT EXISTS ReadingsGroupIndex ON ReadingsDataTable "
        "(StationID, ReductionType, ReferenceType, DataType, SampleRate)");
}

void ensure_reading_line_index() {
    create_quietly(
        "CREATE INDEX IF NOT EXISTS ReadingsLineIndex ON ReadingsDataTable "
        "(LineNumber, Station, ReductionType, ReferenceType, DataType, DipoleLength, "
        "SampleRate)");
}

void ensure_reading_kind_index() {
    create_quietly(
        "CREATE INDEX IF NOT EXISTS ReadingsKindIndex ON ReadingsDataTable "
        "(ReductionType, StationID, ReferenceType, DataType, SampleRate, DipoleLength, FileID, "
        "UseReading)");
}

}  // namespace survey_db
