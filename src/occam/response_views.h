// The graphs and pictures of an Occam2D run's results as plain data: the
// iteration history graphs, the response curves of one site, the response
// profiles along the line and the misfit pseudosections. Each routine
// returns the rows a graph is given (row 0 the X values, then one row per
// series; point 0 of each row says what the row is: 1 X, 0 Y) and the axis
// limits to set.
#pragma once

#include <vector>

#include "occam/formats/response_file.h"
#include "occam/results_run.h"

namespace occam {

using GraphRows = std::vector<std::vector<double>>;

// The missing-value marks of the graphs: history graphs, response profiles.
inline constexpr double kHistoryMissingMark = -999.0;
inline constexpr double kProfileMissingMark = -9999.0;

struct AxisLimits {
    bool set = false;  // false: leave the axis to the graph
    float minimum = 0, maximum = 0, step = 0;
};

// ---- iteration history -----------------------------------------------------------

enum HistorySeries : int { kHistoryMisfit = 0, kHistoryRoughness = 1, kHistoryLagrange = 2 };

struct HistoryGraph {
    GraphRows rows;      // points 1 to H: X = iteration number, Y the value or the missing mark
    bool drawn = false;  // at least one iteration has a value
    AxisLimits x, y;     // y (logarithmic) from 0.9 x the least to 1.1 x the largest value
};

// One of the three history graphs. Iterations no file gave carry the missing
// mark and take no part in the limits.
HistoryGraph history_graph(const OccamIterationHistory& history, int series);

// ---- response of one site -------------------------------------------------------------

struct StationGraph {
    GraphRows rows;  // X the frequencies; series 1 observed, series 2 modelled
    AxisLimits x;    // logarithmic: whole decades around the frequencies
    AxisLimits y;
};

// The observed and modelled values of `site` (1-based) and `kind` (1
// resistivity, 2 phase) against frequency. Absent values stay -1E32.
StationGraph station_graph(const formats::ResponseFile& response, int site, int kind);

// ---- response profiles --------------------------------------------------------------------

// Display modes by list index: upper pair "Observed only", "Observed and
// Modelled"; lower pair "Modelled value", "Modelled error". Odds and evens
// by list index: "Odds", "Evens", "All" (-1: a text that names none).
struct ProfileRow {
    int frequency = 0;  // 1-based
    int quantity = 0;   // 1 observed, 2 modelled, 3 error
};
std::vector<ProfileRow> profile_rows(int frequency_count, int pair, int mode, int odds_evens);

// The value range of the upper pair's graph of one kind, which the lower
// pair's modelled values share.
struct ValueRange {
    float lo = 1e32f, hi = -1e32f;
    bool empty() const { return lo > hi; }
};

struct ProfileGraph {
    GraphRows rows;  // X the site offsets; one row per ProfileRow, missing -9999
    std::vector<ProfileRow> series;
    AxisLimits x, y;
};

// One profile graph: `pair` 0 upper, 1 lower; `kind` 1 resistivity, 2
// phase. The upper pair fills `upper_range` from its values; the lower pair
// uses it for modelled values and its own range for errors.
ProfileGraph profile_graph(const formats::ResponseFile& response, int pair, int kind, int mode,
                           int odds_evens, ValueRange& upper_range);

// The site (1-based) whose offset is nearest to `distance`; on equal
// distance the lower number. 0 when there are no sites.
int nearest_site(const std::vector<double>& offsets, double distance);

// ---- misfit pseudosections ------------------------------------------------------------------

struct MisfitLayout {
    double left = 0, top = 0;  // picture units of the boxes' top left corner
    double x_origin = 0;       // distance along the line at `left`
    double x_scale = 0;        // picture units per unit of distance
    double row_height = 0;     // picture units per frequency row
    double spacing = 0;        // mean distance between sites
    int frequency_count = 0;

    bool valid() const { return x_scale > 0 && row_height > 0; }
    double distance_at(double x) const { return (x - left) / x_scale + x_origin; }
    // The frequency row (1-based, frequency 1 at the foot) at a height.
    int frequency_at(double y) const;
};

// One box per site across a rectangle of width x height and one row per
// frequency, frequency 1 at the foot. Each site's box ends half the mean
// spacing beyond its offset. A single site (or sites at one offset) fills
// the width.
MisfitLayout misfit_layout(const std::vector<double>& offsets, int frequency_count, double left,
                           double top, double width, double height);

struct MisfitBox {
    int site = 0, frequency = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
    float misfit = 0;
    int colour_index = 0;  // entry of the model's colour table
};

// The boxes of one kind (1 resistivity, 2 phase); a site and frequency
// without a misfit has no box.
std::vector<MisfitBox> misfit_boxes(const formats::ResponseFile& response, int kind,
                                    const MisfitLayout& layout);

}  // namespace occam
