// Module state of the survey database: the open survey and the shared
// records that the import, the reduction and the displays pass around.
#pragma once

#include <QString>
#include <string>

#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"

namespace survey_db {

// The station of the reading being imported or looked up. Identifiers are
// -1 when not found.
struct StationLocation {
    int StationID = -1;
    int LocationID = -1;
    double LocalX = 0.0;
    double LocalY = 0.0;
    double MapX = 0.0;
    double MapY = 0.0;
    double Elevation = 0.0;
};

// The in-memory survey header (blanked when no survey is open).
struct SurveyHeaderValues {
    QString SurveyName;           // 32 characters
    QString SurveyMapProjection;  // 20 characters each
    QString SurveyHemisphere;
    QString SurveyMapDatum;
    QString SurveySpheroid;
    float GridAzimuth = 0.0f;  // degrees
    double LocalXorigin = 0.0;
    double LocalYorigin = 0.0;
    double MapXorigin = 0.0;
    double MapYorigin = 0.0;
    int MapZoneNumber = 0;
};

// The open survey file (not open while no survey is).
extern Database survey_database;
// Full path of the survey file; set by the file commands before
// create_database or open_database.
extern QString database_path;
// True while a survey is open. open_database sets it; the file commands
// clear it after close_database has returned 0.
extern bool database_open;
// The one shared reading, handed to and overwritten by the reduction
// routines.
extern ReadingValues current_reading;
// Filled by find_or_add_station; the store of readings writes its two
// identifiers into each reading row.
extern StationLocation current_station_location;
// FileTable ID of the header stored last (store_header_block).
extern int current_file_id;
// The table the table viewer shows ("SurveyHeader", "FileTable" or
// "ReadingsDataTable").
extern QString view_table_name;
extern SurveyHeaderValues survey_header_values;

// Closes any open survey and brings all of the above to start-up values
// (for tests).
void reset_survey_db_state();

}  // namespace survey_db
