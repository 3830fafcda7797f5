#include "survey_db/reading_group_index.h"

#include "survey_db/state.h"

namespace survey_db {

void ensure_reading_group_index() {
    if (!survey_database.is_open()) return;
    try {
        survey_database.exec(
            "CREATE INDEX IF NOT EXISTS ReadingsGroupIndex ON ReadingsDataTable "
            "(StationID, ReductionType, ReferenceType, DataType, SampleRate)");
    } catch (const DbError&) {
    }
}

}  // namespace survey_db
