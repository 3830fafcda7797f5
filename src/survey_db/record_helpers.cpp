#include "survey_db/record_helpers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "survey_db/reading_group_index.h"
#include "survey_db/reading_store.h"
#include "survey_db/schema.h"
#include "survey_db/store_internal.h"

namespace survey_db {

namespace {

// A whole text that reads as a number (blanks around it allowed, a point as
// decimal sign).
std::optional<double> whole_number(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // C locale: point only
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool starts_with_number(const QString& text) {
    const QByteArray t = text.toUtf8();
    int i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i < t.size() && t[i] == '.') ++i;
    return i < t.size() && t[i] >= '0' && t[i] <= '9';
}

double round_one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// Finds the station row; fills the identifier and local coordinates.
bool find_station_row(const QString& line, double station, StationLocation& loc) {
    auto st = survey_database.cached(
        "SELECT ID, LocalX, LocalY FROM StationsTable WHERE SurveyLine = ? AND Station = ? "
        "ORDER BY ID LIMIT 1");
    st->bind_all(line, station);
    if (!st->step()) return false;
    loc.StationID = st->get_int(0);
    loc.LocalX = st->get_double(1);
    loc.LocalY = st->get_double(2);
    return true;
}

// The location row a station without a line number owns: the one stored
// with its own line and station.
void lookup_own_location(const QString& line, double station, StationLocation& loc) {
    loc.LocationID = -1;
    auto st = survey_database.cached(
        "SELECT ID, MapX, MapY, Elevation FROM LocationLookupTable "
        "WHERE SurveyLine = ? AND Station = ? ORDER BY ID LIMIT 1");
    st->bind_all(line, station);
    if (!st->step()) return;
    loc.LocationID = st->get_int(0);
    loc.MapX = st->get_double(1);
    loc.MapY = st->get_double(2);
    loc.Elevation = st->get_double(3);
}

int insert_station_row(const char* table_sql, const QString& line, double station,
                       const StationLocation& loc) {
    auto st =
        survey_database.cached(std::string("INSERT INTO ") + table_sql +
                               " (SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)");
    st->bind_all(line, station, loc.LocalX, loc.LocalY, loc.MapX, loc.MapY, loc.Elevation);
    st->run();
    return static_cast<int>(survey_database.last_insert_rowid());
}

void find_or_add_station_steps(int mode, int line_is_local_east, const QString& line,
                               double station, StationLocation& loc) {
    const bool own_location = !line_has_number(line);
    if (find_station_row(line, station, loc)) {
        if (own_location) {
            lookup_own_location(line, station, loc);
        } else {
            lookup_location(loc.LocalX, loc.LocalY, loc);
        }
        return;
    }
    const double line_coord = parse_coordinate(line);
    if (line_is_local_east) {
        loc.LocalX = line_coord;
        loc.LocalY = station;
    } else {
        loc.LocalX = station;
        loc.LocalY = line_coord;
    }
    if (mode < 1) {
        loc.StationID = -1;
        loc.LocationID = -1;
        return;
    }
    // A new station takes the location its look-up will take from now on:
    // on a line without a number the stored one of its own line and
    // station (a station of that name that has since gone left it, when
    // another station still shares it), else the first within reach.
    if (own_location)
        lookup_own_location(line, station, loc);
    else
        lookup_location(loc.LocalX, loc.LocalY, loc);
    if (loc.LocationID < 0)
        loc.LocationID = insert_station_row(kLocationLookupTable, line, station, loc);
    loc.StationID = insert_station_row(kStationsTable, line, station, loc);
}

}  // namespace

int next_id(const QString& table, const QString& column) {
    int result = 1;
    QString name = table.trimmed();
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    const TableDef* def = find_table(name.toStdString());
    if (!def) return result;
    const ColumnDef* col = nullptr;
    for (const auto& c : def->columns)
        if (column == QLatin1String(c.name)) col = &c;
    if (!col) return result;
    try {
        Statement st = survey_database.prepare(std::string("SELECT MAX(") + col->name +
                                               ") AS Max FROM " + def->name);
        if (st.step() && !st.is_null(0)) result = static_cast<int>(st.get_int64(0)) + 1;
    } catch (const DbError&) {
        // The fallback value stands.
    }
    return result;
}

float parse_coordinate(const QString& text) {
    if (const auto v = whole_number(text)) return static_cast<float>(*v);
    const QString t = base::trim_blanks(text);
    if (t.isEmpty()) return -99999.0f;
    const QString head = t.left(t.size() - 1);
    const QChar last = t.back().toUpper();
    const double v = base::val(head);
    return static_cast<float>(last == 'W' || last == 'S' ? -v : v);
}

bool line_has_number(const QString& text) {
    if (whole_number(text)) return true;
    const QString t = base::trim_blanks(text);
    if (t.isEmpty()) return false;
    return starts_with_number(t.left(t.size() - 1));
}

void lookup_location(double local_x, double local_y, StationLocation& loc) {
    loc.LocationID = -1;
    // Every location within reach has |LocalX - x| < 1: the range of local
    // X around x, a margin of 1 wider, lets the index of the positions find
    // them without reading every location.
    const double x = round_one_decimal(local_x);
    const double y = round_one_decimal(local_y);
    auto st = survey_database.cached(
        "SELECT ID, MapX, MapY, Elevation FROM LocationLookupTable "
        "WHERE LocalX BETWEEN ? AND ? AND Abs(LocalX - ?) + Abs(LocalY - ?) < 1 "
        "ORDER BY ID LIMIT 1");
    st->bind_all(x - 2.0, x + 2.0, x, y);
    if (!st->step()) return;
    loc.LocationID = st->get_int(0);
    loc.MapX = st->get_double(1);
    loc.MapY = st->get_double(2);
    loc.Elevation = st->get_double(3);
}

int find_or_add_station(int mode, int line_is_local_east, const QString& line, double station,
                        StationLocation& loc, QString* error) {
    if (detail::file_store_failed()) {
        if (error) *error = QStringLiteral("the file's store failed before this station");
        return -1;
    }
    const StationLocation given = loc;
    try {
        if (detail::file_store_pending() || mode < 1) {
            find_or_add_station_steps(mode, line_is_local_east, line, station, loc);
        } else {
            Transaction tr(survey_database);
            find_or_add_station_steps(mode, line_is_local_east, line, station, loc);
            tr.commit();
        }
        return 0;
    } catch (const DbError& e) {
        loc = given;
        loc.StationID = -1;
        loc.LocationID = -1;
        if (error) *error = e.description();
        if (detail::file_store_pending()) detail::fail_file_store();
        return -1;
    }
}

namespace {

// A location as the look-ups see it. A column holding no value never
// matches a look-up (in SQL, a comparison with NULL is never true).
struct LocationRow {
    int id = 0;
    std::optional<double> local_x, local_y;
    std::optional<std::string> line;
    std::optional<double> station;
};

// What the stations' look-ups take of the locations: the identifiers,
// ascending, of the locations no look-up takes, and for each station whose
// look-up takes one, that location.
struct LocationsTaken {
    std::vector<int> not_taken;
    std::vector<std::pair<int, int>> by_station;  // station ID, location ID
};

// A station on a numbered line takes the first location (by identifier)
// within a city-block distance below 1 of its rounded local position
// (lookup_location), one on a line without a number the first stored with
// its own line and station (lookup_own_location). Only the first counts: a
// later location within reach is never taken by that station.
LocationsTaken locations_taken() {
    std::vector<LocationRow> locations;
    {
        Statement st = survey_database.prepare(
            "SELECT ID, LocalX, LocalY, SurveyLine, Station FROM LocationLookupTable ORDER BY ID");
        const auto number = [&st](int col) -> std::optional<double> {
            if (st.is_null(col)) return std::nullopt;
            return st.get_double(col);
        };
        while (st.step()) {
            LocationRow row;
            row.id = st.get_int(0);
            row.local_x = number(1);
            row.local_y = number(2);
            if (!st.is_null(3)) row.line = st.get_text(3).toStdString();
            row.station = number(4);
            locations.push_back(std::move(row));
        }
    }
    // Those with a position, by local X, for the distance look-up; those of
    // a line and station, first of each, for the own look-up.
    std::vector<const LocationRow*> by_x;
    std::map<std::pair<std::string, double>, int> by_name;
    for (const LocationRow& row : locations) {
        if (row.local_x && row.local_y) by_x.push_back(&row);
        if (row.line && row.station) by_name.try_emplace({*row.line, *row.station}, row.id);
    }
    std::sort(by_x.begin(), by_x.end(),
              [](const LocationRow* a, const LocationRow* b) { return *a->local_x < *b->local_x; });

    LocationsTaken result;
    std::set<int> taken;
    Statement st = survey_database.prepare(
        "SELECT SurveyLine, Station, LocalX, LocalY, ID FROM StationsTable");
    while (st.step()) {
        const QString line = st.get_text(0);
        const double station = st.get_double(1);
        if (!line_has_number(line)) {
            if (st.is_null(0) || st.is_null(1)) continue;
            const auto it = by_name.find({line.toStdString(), station});
            if (it != by_name.end()) {
                taken.insert(it->second);
                result.by_station.emplace_back(st.get_int(4), it->second);
            }
            continue;
        }
        const double x = round_one_decimal(st.get_double(2));
        const double y = round_one_decimal(st.get_double(3));
        // Every location within reach has |LocalX - x| < 1; a margin of 1
        // more keeps the search clear of rounding at the ends.
        auto it = std::lower_bound(by_x.begin(), by_x.end(), x - 2.0,
                                   [](const LocationRow* r, double v) { return *r->local_x < v; });
        const LocationRow* first = nullptr;
        for (; it != by_x.end() && *(*it)->local_x <= x + 2.0; ++it) {
            const LocationRow* r = *it;
            if (std::abs(*r->local_x - x) + std::abs(*r->local_y - y) < 1 &&
                (!first || r->id < first->id))
                first = r;
        }
        if (first) {
            taken.insert(first->id);
            result.by_station.emplace_back(st.get_int(4), first->id);
        }
    }
    for (const LocationRow& row : locations)
        if (!taken.contains(row.id)) result.not_taken.push_back(row.id);
    return result;
}

}  // namespace

namespace {

void remove_locations(const std::vector<int>& ids) {
    Statement remove = survey_database.prepare("DELETE FROM LocationLookupTable WHERE ID = ?");
    for (const int id : ids) {
        remove.reset();
        remove.bind_all(id).run();
    }
}

// Points the records of each station (found by StationID through the
// group index) at the location its look-up takes; the number changed.
int point_records(const std::vector<std::pair<int, int>>& by_station) {
    ensure_reading_group_index();
    Statement point = survey_database.prepare(
        "UPDATE ReadingsDataTable SET LocationID = ? WHERE StationID = ? AND LocationID IS NOT ?");
    int changed = 0;
    for (const auto& [station_id, location_id] : by_station) {
        point.reset();
        point.bind_all(location_id, station_id, location_id).run();
        changed += survey_database.changes();
    }
    return changed;
}

}  // namespace

int remove_locations_not_taken() {
    const std::vector<int> left = locations_taken().not_taken;
    if (left.empty()) return 0;
    std::optional<Transaction> own;
    if (sqlite3_get_autocommit(survey_database.handle()) != 0) own.emplace(survey_database);
    remove_locations(left);
    if (own) own->commit();
    return static_cast<int>(left.size());
}

int point_records_at_station_locations() {
    const std::vector<std::pair<int, int>> by_station = locations_taken().by_station;
    std::optional<Transaction> own;
    if (sqlite3_get_autocommit(survey_database.handle()) != 0) own.emplace(survey_database);
    const int changed = point_records(by_station);
    if (own) own->commit();
    return changed;
}

int remove_stations_without_readings(bool point_records_too) {
    // The readings are found by StationID through the group index.
    ensure_reading_group_index();
    std::optional<Transaction> own;
    if (sqlite3_get_autocommit(survey_database.handle()) != 0) own.emplace(survey_database);
    survey_database.exec(
        "DELETE FROM StationsTable WHERE NOT EXISTS "
        "(SELECT 1 FROM ReadingsDataTable r WHERE r.StationID = StationsTable.ID)");
    const int removed = survey_database.changes();
    // Whichever run left it (this one, or one of an earlier version), a
    // location that no station's look-up takes goes: a station added later
    // at that place would otherwise take the position of a file gone. The
    // locations taken stay, so what each station takes holds after.
    const LocationsTaken taken = locations_taken();
    remove_locations(taken.not_taken);
    if (point_records_too) point_records(taken.by_station);
    if (own) own->commit();
    return removed;
}

std::vector<StationRow> stations_in_order() {
    std::vector<StationRow> rows;
    Statement st = survey_database.prepare(
        "SELECT ID, SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation "
        "FROM StationsTable ORDER BY Val(SurveyLine), Station, ID");
    while (st.step()) {
        rows.push_back({st.get_int(0), st.get_text(1), st.get_double(2), st.get_double(3),
                        st.get_double(4), st.get_double(5), st.get_double(6), st.get_double(7)});
    }
    return rows;
}

}  // namespace survey_db
