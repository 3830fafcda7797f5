// Record helpers: the next free identifier of a table, line texts as
// coordinates, and the station and location look-ups that keep the
// survey's reference tables consistent.
#pragma once

#include <QString>
#include <vector>

#include "survey_db/state.h"

namespace survey_db {

// One more than the largest value of `column` in `table`, or 1 when the
// table is empty, the query fails, or the names are not a table and column
// of the survey schema (names come only from the schema; the projection
// table may be given as "[Projection Defintion Table]").
int next_id(const QString& table, const QString& column);

// A line text as a signed coordinate: the whole text when it is a number;
// otherwise the leading number of the text without its last character,
// negated when that character is W or S (either case). 1200 -> 1200,
// 1200N -> 1200, 1200S -> -1200, 12.5w -> -12.5, L7 -> 0; an empty text
// gives -99999.
float parse_coordinate(const QString& text);

// True when the line text yields a number of its own (1200, 1200N, -35W):
// "L7" and "North" do not.
bool line_has_number(const QString& text);

// Finds the StationsTable row of (line, station) or, with mode 1 or more,
// adds it with its location. In `loc` the caller passes map X, map Y and
// elevation; on return it holds the station and location identifiers (-1
// when not found), the local coordinates (from the row, or computed from
// line and station: with `line_is_local_east` nonzero local X is the line's
// coordinate and local Y the station, else the other way round) and the
// map values and elevation of the location the station shares, if any.
// A station whose line text has no number of its own never shares another
// station's location: its location is its own (same line and station), the
// first stored of that line and station when there is one, which a new
// station of that name takes too.
// Returns 0, or -1 with `error` set when the database failed (no message:
// the caller reports it). Inside a file store a failure abandons the file.
int find_or_add_station(int mode, int line_is_local_east, const QString& line, double station,
                        StationLocation& loc, QString* error = nullptr);

// The first LocationLookupTable row (in identifier order) within a
// city-block distance below 1 of (local_x, local_y), each rounded to one
// decimal. Found: its identifier, map X, map Y and elevation into `loc`;
// not found: LocationID -1 and the rest unchanged. Throws DbError.
void lookup_location(double local_x, double local_y, StationLocation& loc);

// Removes every StationsTable row that no reading of any kind refers to
// (raw, averaged or merged, whatever its reference type, data type, dipole
// and sample rate), then every location that no station's look-up takes
// (remove_locations_not_taken), and with `point_records` points every
// record at the location its station's look-up takes
// (point_records_at_station_locations), from one reading of the stations
// and locations. Readings that moved to other stations (a file imported
// again) leave such stations. Runs in the caller's transaction, else in
// one of its own. Returns the number of stations removed. Throws DbError.
int remove_stations_without_readings(bool point_records = false);

// Removes every LocationLookupTable row that no station's look-up takes by
// the look-ups' own rules: for a station on a numbered line the first
// location within a city-block distance below 1 of its rounded position,
// for one on a line without a number the first of its own line and
// station. Runs in the caller's transaction, else in one of its own.
// Returns the number removed. Throws DbError.
int remove_locations_not_taken();

// Points every record (raw, averaged or merged) of a station at the
// location the station's look-up takes, where it names another (an import
// of an earlier version could leave the readings of a station on a line
// without a number naming a location since removed). Records of a station
// whose look-up takes none are left as they are. Runs in the caller's
// transaction, else in one of its own. Returns the number of records
// changed. Throws DbError.
int point_records_at_station_locations();

// One StationsTable row.
struct StationRow {
    int ID = 0;
    QString SurveyLine;
    double Station = 0.0;
    double LocalX = 0.0;
    double LocalY = 0.0;
    double MapX = 0.0;
    double MapY = 0.0;
    double Elevation = 0.0;
};

// Every station of the open survey in the stations' order: by the leading
// number of the line text (Val(SurveyLine); lines whose texts begin with the
// same number are not kept apart), then by station. Throws DbError.
std::vector<StationRow> stations_in_order();

}  // namespace survey_db
