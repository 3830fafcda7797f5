/*
 * Loads the selection lists of the open survey and keeps the station cache, the plan extents and
 * the current selection in step with them. load_survey_lists_data resets that shared state, reads
 * one list after another and returns at the first empty one. Both it and refresh_station_cache
 * take the stations in order, widen the extents while filling the cache, and only then derive the
 * plan window, so the extents must be restarted before each fill. The remaining functions query
 * the merged data of one line, pick a data type and dipole length from it, and word the text for a
 * line with nothing to show.
 */
#include "display_data/survey_lists.h"

#include <algorithm>

#include "base/number_format.h"
#include "reduction/state.h"
#include "survey_db/reading_group_index.h"
#include "survey_db/state.h"

namespace display_data {

namespace {

// Minima start at this value and maxima at its negative, so the first station inside that range
// sets both ends, and a minimum still above its maximum marks an axis that no station has widened.
constexpr double kExtentStart = 10000000.0;

// The displays tell the reduction which reference type the window shows.
void show_reference_type_to_reduction() {
    // The lambda reads the selection each time it is called, so later changes of the reference
    // type reach the reduction without setting it again.
    reduction::shown_reference_type = [] { return current_selection.reference_type; };
}

}  // namespace

int choose_data_type(const QStringList& data_types) {
    // The outer loop runs over the preferences, not the list: for EyHx, ExHy the result is 1,
    // although EyHx comes first.
    for (const char* wanted : {"ExHy", "EyHx"}) {
        const int i = static_cast<int>(data_types.indexOf(QLatin1String(wanted)));
        if (i >= 0) return i;
    }
    // Also the result for an empty list, so a caller must check for that before using it as an
    // index.
    return 0;
}

// Rows and lines count from 1. In line_index_table, column 1 is indexed by line and holds its
// first row, while column 2 is indexed by row and holds its line. Stations on lines A, A, B give
// first rows 1, 3 and the end mark 4 in column 1, and 1, 1, 2 in column 2.
void build_station_cache(const std::vector<survey_db::StationRow>& rows, StationCache& c,
                         PlanExtents& e) {
    const int n = static_cast<int>(rows.size());
    c = StationCache{};
    const auto room = static_cast<size_t>(n) + 1;
    c.station_ids.assign(room, 0);
    c.line_texts.assign(room, QString());
    c.station_values.assign(room, 0.0);
    for (auto& column : c.coordinates) column.assign(room, 0.0);
    // One element more than the other columns: with every station on its own line, the end mark
    // lands at index n + 1.
    c.line_index_table.assign(room + 1, {0, 0, 0});
    c.occam_column.assign(room, 0);

    for (int row = 1; row <= n; ++row) {
        const auto& s = rows[static_cast<size_t>(row - 1)];
        const auto r = static_cast<size_t>(row);
        c.station_count = row;
        c.station_ids[r] = s.ID;
        c.line_texts[r] = s.SurveyLine;
        c.station_values[r] = s.Station;
        const double values[6] = {0.0, s.LocalX, s.LocalY, s.MapX, s.MapY, s.Elevation};
        for (size_t k = 1; k <= 5; ++k) c.coordinates[k][r] = values[k];
        // Only the previous row is compared, so the stations of a line must be adjacent in the
        // input. The test for row 1 opens a line even when its text is empty, which would equal
        // the unused slot 0.
        if (row == 1 || s.SurveyLine != c.line_texts[r - 1]) {
            ++c.line_count;
            c.line_index_table[static_cast<size_t>(c.line_count)][1] = row;
        }
        c.line_index_table[r][2] = c.line_count;

        // Two separate tests rather than an else, because the first value has to replace both
        // inverted starting ends.
        auto widen = [](double v, double& lo, double& hi) {
            if (lo > v) lo = v;
            if (hi < v) hi = v;
        };
        widen(s.LocalX, e.local_x_min, e.local_x_max);
        widen(s.LocalY, e.local_y_min, e.local_y_max);
        widen(s.MapX, e.map_x_min, e.map_x_max);
        widen(s.MapY, e.map_y_min, e.map_y_max);
    }
    // The end mark lets the last line's rows be found like any other's: from its own first row to
    // the next line's first row minus 1.
    c.line_index_table[static_cast<size_t>(c.line_count) + 1][1] = n + 1;
}

void set_plan_window(PlanExtents& e, int coordinate_choice) {
    if (coordinate_choice != 0) {
        e.x_min = e.map_x_min;
        e.x_max = e.map_x_max;
        e.y_min = e.map_y_min;
        e.y_max = e.map_y_max;
    } else {
        e.x_min = e.local_x_min;
        e.x_max = e.local_x_max;
        e.y_min = e.local_y_min;
        e.y_max = e.local_y_max;
    }
    // Runs before the squaring, so each axis has a real, non-zero span by then; inverted starting
    // ends would give a negative one.
    auto open_up = [](double& lo, double& hi) {
        if (lo > hi) {
            lo = -1.0;
            hi = 1.0;
        } else if (lo == hi) {
            lo -= 1.0;
            hi += 1.0;
        }
    };
    open_up(e.x_min, e.x_max);
    open_up(e.y_min, e.y_max);
    const double x_span = e.x_max - e.x_min;
    const double y_span = e.y_max - e.y_min;
    // The shorter axis grows by half the difference at each end, which keeps its centre. With x 0
    // to 100 and y 10 to 30, d is 80 and y becomes -30 to 70, still centred on 20.
    if (x_span >= y_span) {
        const double d = x_span - y_span;
        e.y_min -= d / 2;
        e.y_max += d / 2;
    } else {
        const double d = y_span - x_span;
        e.x_min -= d / 2;
        e.x_max += d / 2;
    }
    e.x_range = e.x_max - e.x_min;
    e.x_centre = (e.x_max + e.x_min) / 2;
    e.y_range = e.y_max - e.y_min;
    e.y_centre = (e.y_max + e.y_min) / 2;
}

std::vector<LineData> merged_data_of_line(const QString& line, int reference_type) {
    std::vector<LineData> held;
    auto& db = survey_db::survey_database;
    if (!db.is_open()) return held;
    try {
        auto st = db.prepare(
            "SELECT DISTINCT DataType, DipoleLength FROM ReadingsDataTable WHERE LineNumber = ? "
            "AND ReductionType = 2 AND ReferenceType = ?");
        st.bind_all(line, reference_type);
        while (st.step()) held.push_back({st.get_text(0), static_cast<float>(st.get_double(1))});
    } catch (const survey_db::DbError&) {
        // Drops the rows read before the failure, so a caller gets the full set or none.
        held.clear();
    }
    return held;
}

std::optional<LineData> choose_line_data(const std::vector<LineData>& held,
                                         const QStringList& data_types,
                                         const std::vector<float>& dipole_lengths,
                                         const LineData& current) {
    auto holds = [&](const QString& type, float dipole) {
        // Exact comparison of the floats works because the line's kinds and the dipole list are
        // both narrowed from the same DipoleLength column by the same cast.
        return std::find(held.begin(), held.end(), LineData{type, dipole}) != held.end();
    };
    // The data types to try: the current one first, then the list's.
    QStringList types{current.data_type};
    for (const QString& type : data_types)
        if (type != current.data_type) types << type;
    // Keeping the data type outranks keeping the dipole length. With ExHy 50 current, dipoles 50
    // and 100 listed, and a line holding EyHx 50 and ExHy 100, the choice is ExHy 100.
    for (const QString& type : types) {
        if (holds(type, current.dipole_length)) return LineData{type, current.dipole_length};
        for (const float dipole : dipole_lengths)
            if (holds(type, dipole)) return LineData{type, dipole};
    }
    // Merged data of a kind the lists do not name (they are read from the
    // same table, so only a list read before the last import).
    if (!held.empty()) return held.front();
    return std::nullopt;
}

QString empty_line_text(const QString& line, const QString& reference_type_name,
                        const std::vector<LineData>& held, const LineData& shown) {
    if (held.empty())
        return QStringLiteral("Line %1 holds no merged data of %2").arg(line, reference_type_name);
    if (std::find(held.begin(), held.end(), shown) != held.end()) return QString();
    return QStringLiteral("Line %1 holds no merged %2 data of dipole %3")
        .arg(line, shown.data_type, base::list_number_text(shown.dipole_length));
}

namespace {

// The stored extents back at their start, for a new widening.
void restart_extents(PlanExtents& e) {
    e.zoom_factor = 0.0f;
    e.local_x_min = e.local_y_min = e.map_x_min = e.map_y_min = kExtentStart;
    e.local_x_max = e.local_y_max = e.map_x_max = e.map_y_max = -kExtentStart;
}

QStringList line_entries_of(const StationCache& cache) {
    QStringList entries;
    for (int k = 1; k <= cache.line_count; ++k)
        entries << cache.line_texts[static_cast<size_t>(cache.first_row(k))];
    return entries;
}

}  // namespace

// The stations are read before anything is changed, so a DbError from that read leaves the cache
// and extents as they were.
std::optional<QStringList> refresh_station_cache(int coordinate_choice) {
    const std::vector<survey_db::StationRow> rows = survey_db::stations_in_order();
    // Stations count as the same when their number and their IDs in order agree; names and
    // coordinates are not compared. Testing the number first also keeps the ID loop inside the
    // cached rows.
    bool same = static_cast<int>(rows.size()) == station_cache.station_count;
    for (size_t r = 0; same && r < rows.size(); ++r)
        same = rows[r].ID == station_cache.station_ids[r + 1];
    if (same) return std::nullopt;
    PlanExtents& e = plan_extents;
    // build_station_cache only widens, so without this the extents would still cover stations that
    // are gone.
    restart_extents(e);
    build_station_cache(rows, station_cache, e);
    set_plan_window(e, coordinate_choice);
    return line_entries_of(station_cache);
}

SurveyListsLoad load_survey_lists_data(int coordinate_choice) {
    SurveyListsLoad out;
    CurrentSelection& sel = current_selection;
    // Only the count is zeroed here; the cached columns keep their contents until
    // build_station_cache replaces them.
    station_cache.station_count = 0;
    sel.stations_on_line = 0;
    sel.station_row = -1;
    sel.line_text.clear();
    sel.profile_column = 0;
    // A sample rate of another survey would hide the repeats of this one.
    sel.sample_rate = 0.0f;
    PlanExtents& e = plan_extents;
    restart_extents(e);
    show_reference_type_to_reduction();

    auto& db = survey_db::survey_database;
    if (!db.is_open()) return out;
    try {
        survey_db::ensure_reading_line_index();
        {
            auto st =
                db.prepare("SELECT DISTINCT ReferenceType FROM FileTable ORDER BY ReferenceType");
            // Tells an empty table, which ends the load, from one holding only codes outside 0 to
            // 2, which counts as read with an empty list.
            bool any = false;
            while (st.step()) {
                any = true;
                const int code = st.get_int(0);
                if (code >= 0 && code <= 2) out.reference_types.push_back(code);
            }
            if (!any) return out;
            out.reference_types_read = true;
        }
        // Reached only once reference types were found; an earlier return leaves the former type
        // selected.
        sel.reference_type = -1;
        {
            auto st =
                db.prepare("SELECT DISTINCT DataType FROM ReadingsDataTable ORDER BY DataType");
            while (st.step()) out.data_types << st.get_text(0);
            if (out.data_types.isEmpty()) return out;
            out.data_types_read = true;
            out.data_type_entry = choose_data_type(out.data_types);
            sel.data_type = out.data_types[out.data_type_entry];
        }
        {
            auto st = db.prepare(
                "SELECT DISTINCT DipoleLength FROM ReadingsDataTable ORDER BY DipoleLength");
            while (st.step()) out.dipole_lengths.push_back(static_cast<float>(st.get_double(0)));
            if (out.dipole_lengths.empty()) return out;
            out.dipole_lengths_read = true;
            // The query sorts ascending, so this selects the shortest dipole length.
            sel.dipole_length = out.dipole_lengths.front();
        }
        const std::vector<survey_db::StationRow> rows = survey_db::stations_in_order();
        if (rows.empty()) return out;
        build_station_cache(rows, station_cache, e);
        out.stations_read = true;
        out.line_entries = line_entries_of(station_cache);
        set_plan_window(e, coordinate_choice);
        // There is at least one entry, since the rows are not empty and the first row opens a
        // line.
        sel.line_text = out.line_entries.front();
        sel.line_index = 1;
        // Set last, so an early return or a failure leaves it false while the flags of the
        // finished lists stay set.
        out.complete = true;
    } catch (const survey_db::DbError&) {
        // The load reports nothing; what was read stays.
    }
    return out;
}

}  // namespace display_data
