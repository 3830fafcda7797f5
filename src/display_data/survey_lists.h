// The selection lists of the open survey (reference types, data types,
// dipole lengths, lines), the station cache and the stored extents of the
// stations in plan: the file work of loading the lists. The main window
// fills its lists from what the load returns.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "display_data/state.h"
#include "survey_db/record_helpers.h"

namespace display_data {

// What the load found. The load stops at the first list the survey gives
// no entry for (or at a failure of the survey file): the lists read before
// are returned, the others are not (the window keeps what they held).
struct SurveyListsLoad {
    bool reference_types_read = false;
    std::vector<int> reference_types;  // 0, 1, 2 in ascending order; other codes left out
    bool data_types_read = false;
    QStringList data_types;
    int data_type_entry = 0;  // the entry to select
    bool dipole_lengths_read = false;
    std::vector<float> dipole_lengths;
    bool stations_read = false;  // station_cache and the extents were replaced
    QStringList line_entries;    // the line list: line k at entry k - 1
    bool complete = false;       // every step ran; the lists are to be selected
};

// Loads the lists of the open survey. Resets the selection first (no
// station, no line, reference type -1 once the reference types are read,
// zoom factor 0), then reads the reference types of the file headers, the
// data types and dipole lengths of the readings and every station in the
// order Val(SurveyLine), Station into `station_cache`, and sets the plan
// window for the coordinate choice (0 local, 1 map). Reports nothing: a
// failure ends the load where it happened.
SurveyListsLoad load_survey_lists_data(int coordinate_choice);

// Reads the stations of the open survey again. When they differ from
// `station_cache` (a recalculation removed stations left without any
// reading), the cache, the extents and the plan window are made anew as the
// load makes them and the line list's entries are returned; the selection
// is left to the caller. Nothing when they are the same. Throws DbError.
std::optional<QStringList> refresh_station_cache(int coordinate_choice);

// The entry of the data-type list to select: "ExHy" when listed, else the
// first "EyHx", else entry 0 (texts compared exactly).
int choose_data_type(const QStringList& data_types);

// Fills `cache` from the stations in their order and widens the stored
// local and map extents of `extents` over them (they start at 10000000 and
// -10000000).
void build_station_cache(const std::vector<survey_db::StationRow>& rows, StationCache& cache,
                         PlanExtents& extents);

// The plan window from the stored extents of a coordinate choice (map when
// not 0, else local): an axis without stations becomes -1 to 1, one whose
// stations share one value that value -1 to +1; the window is then made
// square about its centre, and the ranges and centres set.
void set_plan_window(PlanExtents& extents, int coordinate_choice);

// One kind of merged data of a line: a data type with a dipole length.
struct LineData {
    QString data_type;
    float dipole_length = 0.0f;
    bool operator==(const LineData&) const = default;
};

// The kinds of merged data (ReductionType 2) that the line `line` holds for
// the reference type, in no particular order; none when no survey is open
// or it cannot be read.
std::vector<LineData> merged_data_of_line(const QString& line, int reference_type);

// What the lists are to show for a line that holds `held`: the current data
// type and dipole length while the line holds them together; else the
// current data type with the first dipole length of the list it holds;
// else the first data type of the list that the line holds, with the
// current dipole length when it goes with it, else its first dipole length
// of the list. Nothing when the line holds no merged data.
std::optional<LineData> choose_line_data(const std::vector<LineData>& held,
                                         const QStringList& data_types,
                                         const std::vector<float>& dipole_lengths,
                                         const LineData& current);

// What the status bar says of a line whose graphs stay empty: that it holds
// no merged data of the reference type at all, or none of the data type and
// dipole length shown. Empty when it holds those (the graphs are empty for
// another reason).
QString empty_line_text(const QString& line, const QString& reference_type_name,
                        const std::vector<LineData>& held, const LineData& shown);

}  // namespace display_data
