#include "survey_db/record_helpers.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>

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
    Statement st = survey_database.prepare(
        "SELECT ID, LocalX, LocalY FROM StationsTable WHERE SurveyLine = ? AND Station = ? "
        "ORDER BY ID LIMIT 1");
    st.bind_all(line, station);
    if (!st.step()) return false;
    loc.StationID = st.get_int(0);
    loc.LocalX = st.get_double(1);
    loc.LocalY = st.get_double(2);
    return true;
}

// The location row a station without a line number owns: the one stored
// with its own line and station.
void lookup_own_location(const QString& line, double station, StationLocation& loc) {
    loc.LocationID = -1;
    Statement st = survey_database.prepare(
        "SELECT ID, MapX, MapY, Elevation FROM LocationLookupTable "
        "WHERE SurveyLine = ? AND Station = ? ORDER BY ID LIMIT 1");
    st.bind_all(line, station);
    if (!st.step()) return;
    loc.LocationID = st.get_int(0);
    loc.MapX = st.get_double(1);
    loc.MapY = st.get_double(2);
    loc.Elevation = st.get_double(3);
}

int insert_station_row(const char* table_sql, const QString& line, double station,
                       const StationLocation& loc) {
    Statement st =
        survey_database.prepare(std::string("INSERT INTO ") + table_sql +
                                " (SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)");
    st.bind_all(line, station, loc.LocalX, loc.LocalY, loc.MapX, loc.MapY, loc.Elevation);
    st.run();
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
    if (own_location)
        loc.LocationID = -1;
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
    Statement st = survey_database.prepare(
        "SELECT ID, MapX, MapY, Elevation FROM LocationLookupTable "
        "WHERE Abs(LocalX - ?) + Abs(LocalY - ?) < 1 ORDER BY ID LIMIT 1");
    st.bind_all(round_one_decimal(local_x), round_one_decimal(local_y));
    if (!st.step()) return;
    loc.LocationID = st.get_int(0);
    loc.MapX = st.get_double(1);
    loc.MapY = st.get_double(2);
    loc.Elevation = st.get_double(3);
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

int remove_stations_without_readings() {
    // The readings are found by StationID through the group index.
    ensure_reading_group_index();
    struct Gone {
        int id;
        QString line;
        double station;
        double local_x, local_y;
    };
    std::vector<Gone> gone;
    {
        Statement st = survey_database.prepare(
            "SELECT ID, SurveyLine, Station, LocalX, LocalY FROM StationsTable s WHERE NOT EXISTS "
            "(SELECT 1 FROM ReadingsDataTable r WHERE r.StationID = s.ID) ORDER BY ID");
        while (st.step())
            gone.push_back({st.get_int(0), st.get_text(1), st.get_double(2), st.get_double(3),
                            st.get_double(4)});
    }
    if (gone.empty()) return 0;
    std::optional<Transaction> own;
    if (sqlite3_get_autocommit(survey_database.handle()) != 0) own.emplace(survey_database);
    Statement remove_station = survey_database.prepare("DELETE FROM StationsTable WHERE ID = ?");
    std::vector<int> locations;
    for (const Gone& g : gone) {
        // The location the station was given, found as the look-up finds it.
        StationLocation loc;
        if (line_has_number(g.line))
            lookup_location(g.local_x, g.local_y, loc);
        else
            lookup_own_location(g.line, g.station, loc);
        if (loc.LocationID >= 0) locations.push_back(loc.LocationID);
        remove_station.reset();
        remove_station.bind_all(g.id).run();
    }
    // A location is kept while a station left may share it: one whose
    // rounded position lies within reach of it, or one of a line without a
    // number that owns it by line and station.
    Statement used = survey_database.prepare(
        "SELECT 1 FROM LocationLookupTable l WHERE l.ID = ? AND EXISTS (SELECT 1 FROM "
        "StationsTable s WHERE Abs(s.LocalX - l.LocalX) + Abs(s.LocalY - l.LocalY) < 1.1 "
        "OR (s.SurveyLine = l.SurveyLine AND s.Station = l.Station))");
    Statement remove_location =
        survey_database.prepare("DELETE FROM LocationLookupTable WHERE ID = ?");
    for (const int id : locations) {
        used.reset();
        if (used.bind_all(id).step()) continue;
        remove_location.reset();
        remove_location.bind_all(id).run();
    }
    if (own) own->commit();
    return static_cast<int>(gone.size());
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
