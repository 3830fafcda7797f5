/*
 * Defines the survey state shared across the module, and a reset that drops any file store, closes
 * the connection and then blanks the shared records.
 */
#include "survey_db/state.h"

#include "survey_db/database_file.h"
#include "survey_db/store_internal.h"

namespace survey_db {

Database survey_database;
QString database_path;
bool database_open = false;
ReadingValues current_reading;
StationLocation current_station_location;
int current_file_id = 0;
QString view_table_name;
SurveyHeaderValues survey_header_values;

void reset_survey_db_state() {
    detail::reset_file_store();
    close_survey_connection();
    database_path.clear();
    database_open = false;
    current_reading = ReadingValues{};
    // A fresh value brings back the member defaults, so both identifiers become -1, not 0.
    current_station_location = StationLocation{};
    current_file_id = 0;
    view_table_name.clear();
    survey_header_values = SurveyHeaderValues{};
}

}  // namespace survey_db
