/*
 * Holds the single instances of the shared display records, clears them together, and looks up
 * lines and rows in the station cache through one table read both by line number and by row.
 */
#include "display_data/state.h"

namespace display_data {

CurrentSelection current_selection;
StationCache station_cache;
PlanExtents plan_extents;
ProfileData profile_data;
RepeatGraphData repeat_graph_data;
StationGraphData station_graph_data;

std::int32_t StationCache::first_row(std::int32_t line) const {
    if (line < 1 || line > line_count + 1 || line >= static_cast<int>(line_index_table.size()))
        return 0;
    return line_index_table[static_cast<size_t>(line)][1];
}

std::int32_t StationCache::line_of_row(std::int32_t row) const {
    if (row < 1 || row > station_count || row >= static_cast<int>(line_index_table.size()))
        return 0;
    return line_index_table[static_cast<size_t>(row)][2];
}

std::int32_t StationCache::stations_on_line(std::int32_t line) const {
    if (line < 1 || line > line_count) return 0;
    // The entry past the last line makes this work for that line too: two lines with entries 1, 4
    // and 9 have 3 and 5 stations.
    return first_row(line + 1) - first_row(line);
}

void reset_display_state() {
    current_selection = CurrentSelection{};
    station_cache = StationCache{};
    plan_extents = PlanExtents{};
    profile_data = ProfileData{};
    repeat_graph_data = RepeatGraphData{};
    station_graph_data = StationGraphData{};
}

}  // namespace display_data
