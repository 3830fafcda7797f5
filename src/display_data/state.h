// Shared state of the survey displays: what the main window shows, every
// station of the survey, the plan window, and the series of the profile,
// repeat and station graphs. One instance of each for the process; the
// displays, the main window's handlers and the rho+ and Occam2D windows
// read them.
//
// Arrays keep the numbering the displays work in: rows, columns, slots,
// frequencies and points count from 1 and element 0 is not used, except
// where a record says that element 0 holds something (row 0 of the value
// grids, point 0 of a graph row).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace display_data {

// What the graph control is handed: [row][point], point 0 of each row 1 for
// an X row and 0 for a Y row; `missing` is not drawn.
using GraphDataArray = std::vector<std::vector<double>>;
// A marker code per [series][point]; element 0 of both is not used.
using PointSymbolArray = std::vector<std::vector<int>>;

inline constexpr double missing = -1e32;
inline constexpr float missing_single = -1e32f;
// Gives every row of the per-point tables of a repeat or station graph room
// for `points` points (1 .. points); points added are empty and used.
template <class PointTables>
void widen_point_rows(PointTables& g, int points) {
    const auto width = static_cast<std::size_t>(points) + 1;
    auto rows_of = [&](auto& rows, auto value) {
        for (auto& row : rows) row.resize(width, value);
    };
    rows_of(g.resistivity_grid, missing_single);
    rows_of(g.phase_grid, missing_single);
    rows_of(g.resistivity_graph, missing);
    rows_of(g.phase_graph, missing);
    rows_of(g.master_index, 0);
    rows_of(g.resistivity_symbols, 1);
    rows_of(g.phase_symbols, 1);
    for (int flag = 1; flag <= 2; ++flag) rows_of(g.point_mask[static_cast<std::size_t>(flag)], 0);
    g.max_frequency_count = points;
}

// A value is present when it is greater than this.
inline constexpr float present_above = -1e30f;
// The station value that means "no station" (a reset selection).
inline constexpr double no_station_value = -1e32;

// Marker codes beside the mask codes 1 (used) and 2 (masked).
inline constexpr int marker_by_mask = 0;
inline constexpr int marker_imported_average = 4;

// What the main window shows.
struct CurrentSelection {
    std::int32_t station_row = 0;     // row in station_cache; -1 none (0 or less: none)
    std::int32_t profile_column = 0;  // column of the station in profile_data; 0 none
    QString line_text;                // SurveyLine of the profile's line; empty: none
    std::int32_t line_index = 0;      // line number in station_cache (1 = first line)
    double station = 0.0;             // no_station_value when reset
    std::int32_t reference_type = 0;  // -1 when the survey has none
    QString data_type;
    float dipole_length = 0.0f;
    float sample_rate = 0.0f;  // of the repeats shown; 0: the first of the station's list
    std::int32_t stations_on_line = 0;
};
extern CurrentSelection current_selection;

// Every station of the survey in the order Val(SurveyLine), Station. A line
// is a run of rows with the same SurveyLine text.
struct StationCache {
    std::int32_t station_count = 0;
    std::vector<std::int32_t> station_ids;  // [row]: StationsTable ID
    std::vector<QString> line_texts;        // [row]: SurveyLine
    std::vector<double> station_values;     // [row]: Station
    // [1 LocalX, 2 LocalY, 3 MapX, 4 MapY, 5 Elevation][row]
    std::array<std::vector<double>, 6> coordinates;
    std::int32_t line_count = 0;
    // [k][1]: first row of line k (k = 1 .. line_count + 1, the last one past
    // the end); [n][2]: the line of row n. Rows 1 .. station_count + 1.
    std::vector<std::array<std::int32_t, 3>> line_index_table;
    std::vector<std::int32_t> occam_column;  // [row], written by the Occam2D set-up only

    // The first row of line k (1 .. line_count + 1), 0 outside.
    std::int32_t first_row(std::int32_t line) const;
    // The line of a row, 0 outside.
    std::int32_t line_of_row(std::int32_t row) const;
    // The number of stations of line k, 0 outside.
    std::int32_t stations_on_line(std::int32_t line) const;
};
extern StationCache station_cache;

// The plan map's geometry, in survey units unless said otherwise.
struct PlanExtents {
    float zoom_factor = 0.0f;  // 0: the base extent must be set again
    float base_extent = 0.0f;  // height of the window at zoom 1
    double x_range = 0.0, y_range = 0.0;
    double x_scale = 0.0, y_scale = 0.0;  // twips of the picture per survey unit
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
    double x_centre = 0.0, y_centre = 0.0;
    double local_x_min = 0.0, local_x_max = 0.0, local_y_min = 0.0, local_y_max = 0.0;
    double map_x_min = 0.0, map_x_max = 0.0, map_y_min = 0.0, map_y_max = 0.0;
};
extern PlanExtents plan_extents;

// The profile graphs of the current line: one column k per station (1..N)
// with a merged record, one row f per master frequency (1..F).
struct ProfileData {
    std::int32_t frequency_count = 0;                           // F
    std::vector<float> frequencies;                             // [f]
    std::int32_t station_count = 0;                             // N
    std::vector<std::int32_t> merged_ids;                       // [k]: ID of the merged record
    std::vector<std::int32_t> station_ids;                      // [k]: StationID
    std::vector<bool> use_reading, use_resistivity, use_phase;  // [k]
    std::vector<float> static_shift;                            // [k]
    // [flag 1 resistivity, 2 phase][f][k]: 1 use, 0 masked (0 where absent)
    std::array<std::vector<std::vector<std::int32_t>>, 3> mask;
    float resistivity_min = 1e32f, resistivity_max = -1e32f;
    std::vector<std::vector<float>> resistivity_values;  // [0..F][0..N]; row 0 the positions
    GraphDataArray resistivity_graph;                    // [0..F][0..N], shared X
    PointSymbolArray resistivity_symbols;                // [f][k]; 0 where absent
    float phase_min = 1e32f, phase_max = -1e32f;
    std::vector<std::vector<float>> phase_values;
    GraphDataArray phase_graph;
    PointSymbolArray phase_symbols;
};
extern ProfileData profile_data;

// The repeat graphs: slot 1 the average of the current station and sample
// rate, slots 2.. its repeat readings by EventNumber.
struct RepeatGraphData {
    std::int32_t max_frequency_count = 0;  // points of every slot
    std::int32_t repeat_count = 0;         // 0 also means: load again before showing
    std::int32_t slot_count = 0;
    float frequency_min = 1e32f, frequency_max = -1e32f;
    float resistivity_min = 1e32f, resistivity_max = -1e32f;
    float phase_min = 1e32f, phase_max = -1e32f;
    std::vector<std::int32_t> record_id;                               // [s]
    std::vector<bool> use_reading, use_resistivity, use_phase;         // [s]
    std::array<std::vector<std::vector<std::int32_t>>, 3> point_mask;  // [flag][s][p]
    std::vector<std::vector<std::int32_t>> master_index;  // [s][p]; -1 not listed, 0 no point
    std::vector<std::vector<float>> resistivity_grid;     // [2s-2 X, 2s-1 Y][p]
    std::vector<std::vector<float>> phase_grid;
    GraphDataArray resistivity_graph, phase_graph;        // pair layout
    PointSymbolArray resistivity_symbols, phase_symbols;  // [s][p]
};
extern RepeatGraphData repeat_graph_data;

// The multi-station controls below the station graphs, as the station
// graphs were built with them.
struct MultiStationSettings {
    bool on = false;                           // "Multi Station"
    bool all = false;                          // "All": the whole line
    QString count_text = QStringLiteral("2");  // stations on either side
    int side = -1;                             // 0 "Both", 1 "Before", 2 "After"; -1 none chosen
};

// The station graphs: slot 1 the station's merged record, then its
// computed averages, imported averages and further merged records; or, in
// multi-station mode, the merged records of neighbouring stations.
struct StationGraphData {
    std::int32_t max_frequency_count = 0;
    std::int32_t slot_count = 0;
    std::int32_t computed_average_count = 0;
    std::int32_t imported_average_count = 0;
    std::int32_t further_merged_count = 0;
    std::vector<std::int32_t> further_merged_ids;  // [1..further_merged_count]
    std::int32_t neighbour_count = 0;
    std::vector<std::int32_t> neighbour_rows;  // [1..neighbour_count], ascending rows
    std::vector<std::int32_t> record_id;       // [s]
    std::vector<float> sample_rate;            // [s]
    std::vector<std::int32_t> point_count;     // [s]
    std::vector<bool> use_reading, use_resistivity, use_phase;         // [s]
    std::vector<float> static_shift;                                   // [s]
    std::vector<std::vector<std::int32_t>> master_index;               // [s][p]
    std::array<std::vector<std::vector<std::int32_t>>, 3> point_mask;  // [flag][s][p]
    std::vector<std::vector<float>> resistivity_grid, phase_grid;      // [2s-2 X, 2s-1 Y][p]
    GraphDataArray resistivity_graph, phase_graph;
    PointSymbolArray resistivity_symbols, phase_symbols;  // [s][p]
    float frequency_min = 1e32f, frequency_max = -1e32f;
    float resistivity_min = 1e32f, resistivity_max = -1e32f;
    float phase_min = 1e32f, phase_max = -1e32f;
    MultiStationSettings built_with;  // what a rebuild after an edit uses again
};
extern StationGraphData station_graph_data;

// Forgets the survey shown: every record above belongs to it, and all go
// back to their state at program start. Closing a survey and the tests
// call it.
void reset_display_state();

}  // namespace display_data
