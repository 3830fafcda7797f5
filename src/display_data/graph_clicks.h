// What the cursor and the mouse clicks on the six graphs of the main window
// mean: the status-bar read-out of the cursor, and for a clicked point which
// record, which frequency and which flag it stands for, the caption that
// names it and whether a click edits it. The mask flags and markers of the
// graphs' series are toggled here; storing the mask is the caller's.
//
// Graph index 0 is the resistivity graph of a pair (flag 1), index 1 the
// phase graph (flag 2).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "display_data/state.h"
#include "survey_db/reading_values.h"

namespace display_data {

enum class GraphArea { profile, repeats, station };

// ---- cursor read-out ---------------------------------------------------------

// The texts of panels 1 to 3 of the status bar for the cursor over a graph:
// "Resistivity" or "Phase"; outside the plot area panels 2 and 3 empty,
// else x with one decimal on the profiles (a station) or four on the other
// graphs (a frequency), and y with two decimals.
struct CursorReadout {
    QString quantity;
    QString x;
    QString y;
};
CursorReadout cursor_readout(GraphArea area, int index, long outside_plot, float x, float y);

// ---- flags -----------------------------------------------------------------------

// A stored flag brought into 0..1 (above 1 counts as 1, below 0 as 0) and
// switched over: the value a click gives it.
int toggled_flag(int value);
// The flag of a graph index: 1 resistivity, 2 phase; 0 for another index.
int flag_of_graph(int index);

// One point's flag switched over, with what it held before, so that a
// toggle that turns out to store nothing can be taken back. The pointers
// stay valid while the graph data are not rebuilt.
struct PointToggle {
    std::int32_t* flag = nullptr;  // null: nothing was toggled
    int* marker = nullptr;
    std::int32_t old_flag = 0;
    int old_marker = 0;
    explicit operator bool() const { return flag != nullptr; }
    std::int32_t value() const { return flag ? *flag : 0; }
    void take_back() const {
        if (flag) *flag = old_flag;
        if (marker) *marker = old_marker;
    }
};

// ---- profile -----------------------------------------------------------------------

// What a click on point (series s, station column k) of a profile does.
struct ProfileClick {
    enum class Step {
        none,    // outside the profile, a column of no station of the line, or
                 // another frequency of the current station than the one shown
        select,  // another station: it becomes current
        toggle,  // the point shown: its flag is switched
    };
    Step step = Step::none;
    QString frequency_text;  // the series' frequency, "0.0000"; empty outside
    int station_row = 0;     // the column's row in the station cache
    int record_id = 0;       // the column's merged record
};
// `frequency_shown` is what the frequency box holds.
ProfileClick resolve_profile_click(const ProfileData& profile, const StationCache& cache,
                                   const CurrentSelection& selection, int series, int column,
                                   const QString& frequency_shown);

// Switches flag (1 or 2) of (series, column) and sets that point's marker on
// the flag's graph: the frequency's marker when it is now used, 2 when
// masked.
PointToggle toggle_profile_point(ProfileData& profile, int flag, int series, int column);
// Puts the profile's two flags of (series, column) on the reading's first
// frequency equal (as a single-precision value) to the series' frequency.
// False, and nothing changed, when the reading has no such frequency.
bool apply_profile_flags(const ProfileData& profile, int series, int column,
                         survey_db::ReadingValues& reading);

// ---- repeats --------------------------------------------------------------------------

// What a click on point j of slot s of the repeat graphs names.
struct RepeatClick {
    bool valid = false;      // a slot and point with a frequency
    QString caption;         // "Average" for slot 1, else "Repeat " and s - 1
    int record_id = 0;       // the slot's reading
    QString frequency_text;  // the point's frequency, "0.0000"
};
RepeatClick resolve_repeat_click(const RepeatGraphData& repeats, int slot, int point);

// Switches flag (1 or 2) of (slot, point) and sets its marker (1 used, 2
// masked) on the flag's graph.
PointToggle toggle_repeat_point(RepeatGraphData& repeats, int flag, int slot, int point);

// ---- station ---------------------------------------------------------------------------

// What a click on point j of series s of the station graphs names.
struct StationClick {
    enum class Kind {
        none,              // outside the series
        merged,            // series 1, the station's merged record
        computed_average,  // an average the program computed
        imported_average,  // an average read from a file
        merged_file,       // a further merged record read from a file: not edited
        neighbour,         // another station's merged record: not edited
    };
    Kind kind = Kind::none;
    QString caption;  // "Merged data", "Averaged data for 32", "Merged for  300", ...
    int record_id = 0;
    float sample_rate = 0.0f;  // the series' sample rate (0 for merged records)
    QString frequency_text;    // the point's frequency, "0.0000"; empty without one
    bool editable() const {
        return kind == Kind::merged || kind == Kind::computed_average ||
               kind == Kind::imported_average;
    }
    bool average() const {
        return kind == Kind::computed_average || kind == Kind::imported_average;
    }
};
StationClick resolve_station_click(const StationGraphData& station, const StationCache& cache,
                                   int series, int point);

// Whether the scan-rate box shows a sample rate: its text (blanks aside) as
// the list writes its items or as the repeat display writes the rate.
bool scan_rate_text_shows(const QString& text, float sample_rate);

// Switches flag (1 or 2) of (series, point) and sets its marker (1 used,
// 2 masked) on the flag's graph.
PointToggle toggle_station_point(StationGraphData& station, int flag, int series, int point);

// ---- the reading behind a point ------------------------------------------------------

// Copies flags 1 and 2 of points 1 .. reading.count of a slot or series
// ([flag][slot][point]) onto the reading's mask; points the arrays do not
// hold leave the reading's flags as they are.
void copy_point_flags(const std::array<std::vector<std::vector<std::int32_t>>, 3>& point_mask,
                      int slot, survey_db::ReadingValues& reading);

// The file and event of a ReadingsDataTable row as the main window shows
// them: the trimmed SurveyFile of its FileTable row when its FileID is above
// 0 (else empty), and its EventNumber as a whole number (empty when null).
// `found` is false when the row is not there; `frequency_count` is 0 for a
// damaged row. Throws survey_db::DbError.
struct ReadingSource {
    bool found = false;
    int frequency_count = 0;
    QString file;
    QString event;
};
ReadingSource reading_source(int record_id);

}  // namespace display_data
