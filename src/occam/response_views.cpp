/*
 * Turns stored results of a run into rows of numbers, axis limits and coloured boxes, without
 * drawing anything. The graph routines share one pattern: they copy values into rows, track the
 * least and largest present value on the way, and derive rounded or decade limits from these.
 * Frequencies, sites and iterations are numbered from 1, matching the rows, whose point 0 is a
 * mark. The profile graphs are linked by a range the caller holds, so the upper one has to be
 * built before the lower one. Misfit boxes are placed by a layout worked out beforehand.
 */
#include "occam/response_views.h"

#include <algorithm>
#include <cmath>

#include "base/numeric_helpers.h"
#include "occam/model_section.h"

namespace occam {

namespace f = formats;

namespace {

// Absent values are stored as -1E32; the limit lies well above that, so rounding in single
// precision does not matter. A NaN fails the comparison and counts as absent too.
bool present(double v) { return v > -1e30; }

// Round limits with at most five steps; a range with no extent is widened
// to one unit either side first.
AxisLimits nice_limits(float lo, float hi) {
    if (!(hi > lo)) {
        lo -= 1.0f;
        hi += 1.0f;
    }
    AxisLimits a;
    a.set = true;
    a.minimum = lo;
    a.maximum = hi;
    base::nice_axis_interval(lo, hi, 5, a.step, a.minimum, a.maximum);
    return a;
}

// The lower end of a resistivity axis: 0.8 of the least value above 1,
// else 0, and never above the least value.
float resistivity_floor(float lo) { return lo > 1.0f ? 0.8f * lo : std::min(0.0f, lo); }

// With the mark in front, the value of site or frequency n stands at index n.
std::vector<double> x_row(const std::vector<double>& xs) {
    std::vector<double> row{1.0};
    row.insert(row.end(), xs.begin(), xs.end());
    return row;
}

// The frequencies of one block of rows: from `first` in steps of `step`.
void add_rows(std::vector<ProfileRow>& rows, int frequency_count, int first, int step,
              int quantity) {
    for (int i = first; i <= frequency_count; i += step) rows.push_back({i, quantity});
}

}  // namespace

// ---- iteration history -----------------------------------------------------------------------

HistoryGraph history_graph(const OccamIterationHistory& history, int series) {
    // Any series number other than misfit or roughness selects the Lagrange values.
    const std::vector<float>& values = series == kHistoryMisfit      ? history.misfit
                                       : series == kHistoryRoughness ? history.roughness
                                                                     : history.lagrange;
    // The clamp bounds the index used below; the chosen vector must hold entries up to index h,
    // entry 0 being unused.
    const int h = std::clamp(history.highest, 0, kHighestIterationNumber);
    HistoryGraph g;
    g.rows.assign(2, std::vector<double>(static_cast<std::size_t>(h) + 1, 0.0));
    g.rows[0][0] = 1.0;
    float lo = 0, hi = 0;
    for (int i = 1; i <= h; ++i) {
        const float v = values[static_cast<std::size_t>(i)];
        g.rows[0][static_cast<std::size_t>(i)] = i;
        if (!present(v)) {
            g.rows[1][static_cast<std::size_t>(i)] = kHistoryMissingMark;
            continue;
        }
        g.rows[1][static_cast<std::size_t>(i)] = v;
        // The first present value sets both limits, so the starting zeros never enter the range.
        if (!g.drawn) {
            lo = hi = v;
            g.drawn = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Without a value the rows still go back, full of missing marks, but both axes stay unset.
    if (!g.drawn) return g;
    // Half a unit of room at either end keeps the first and last points off the frame: 12
    // iterations give 0.5 to 12.5 in steps of 2.
    g.x = {true, 0.5f, static_cast<float>(h) + 0.5f,
           h < 10   ? 1.0f
           : h < 20 ? 2.0f
           : h < 50 ? 5.0f
                    : 10.0f};
    // A logarithmic axis: positive limits only, else the graph's own.
    if (lo > 0) g.y = {true, lo * 0.9f, hi * 1.1f, 0.0f};
    return g;
}

// ---- response of one site ---------------------------------------------------------------------

StationGraph station_graph(const f::ResponseFile& response, int site, int kind) {
    StationGraph g;
    const int nf = static_cast<int>(response.frequencies.size());
    const int ns = static_cast<int>(response.site_names.size());
    g.rows.push_back(x_row(response.frequencies));
    // Both series start out missing, so a site number out of range still yields rows of full
    // length.
    g.rows.push_back(std::vector<double>(static_cast<std::size_t>(nf) + 1, f::response_missing));
    g.rows.push_back(g.rows.back());
    g.rows[1][0] = g.rows[2][0] = 0.0;
    if (site < 1 || site > ns) return g;

    float lo = 1e32f, hi = -1e32f;
    double fmin = 0, fmax = 0;
    for (int j = 1; j <= nf; ++j) {
        for (int q = 1; q <= 2; ++q) {
            const float v = response.value(j, site, kind, q);
            g.rows[static_cast<std::size_t>(q)][static_cast<std::size_t>(j)] = v;
            if (present(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        const double fj = response.frequencies[static_cast<std::size_t>(j - 1)];
        // A frequency of zero or less has no logarithm; it stays in the X row but takes no part in
        // the decade limits. Here fmin = 0 means that none has been found yet.
        if (fj > 0) {
            fmin = fmin > 0 ? std::min(fmin, fj) : fj;
            fmax = std::max(fmax, fj);
        }
    }
    // No value was present, so the starting limits are still crossed; 1 to 10 stands in for them.
    if (lo > hi) {
        lo = 1.0f;
        hi = 10.0f;
    }
    if (fmin > 0) {
        // Rounded outwards to powers of ten: 0.02 to 300 Hz gives 0.01 to 1000. When all
        // frequencies equal 10, both ends come out as 10 and are moved a decade apart, to 1 and
        // 100.
        double a = std::pow(10.0, std::floor(std::log10(fmin)));
        double b = std::pow(10.0, std::ceil(std::log10(fmax)));
        if (!(b > a)) {
            a /= 10;
            b *= 10;
        }
        g.x = {true, static_cast<float>(a), static_cast<float>(b), 0.0f};
    }
    // Only resistivity gets the lowered floor, for example 40 for a least value of 50; phase
    // starts from its own least value.
    g.y = nice_limits(kind == 1 ? resistivity_floor(lo) : lo, hi);
    return g;
}

// ---- response profiles
// -----------------------------------------------------------------------------

std::vector<ProfileRow> profile_rows(int frequency_count, int pair, int mode, int odds_evens) {
    // Rows come in whole blocks, not interleaved. With 5 frequencies, "Odds" and the upper pair's
    // mode 1, the result is 1, 3, 5 observed, then 1, 3, 5 modelled. The lower pair gives just one
    // block: modelled in mode 0, errors in mode 1. "Evens" with a single frequency gives no rows.
    std::vector<ProfileRow> rows;
    const int f = frequency_count;
    // First block: the observed values (upper pair) or the modelled values
    // (lower pair in "Modelled value").
    if (pair == 0 || mode == 0) {
        const int quantity = pair == 0 ? 1 : 2;
        if (odds_evens == 0)
            add_rows(rows, f, 1, 2, quantity);
        else if (odds_evens == 1)
            add_rows(rows, f, 2, 2, quantity);
        else
            add_rows(rows, f, 1, 1, quantity);
    }
    // Second block: the modelled values next to the observed ones (upper
    // pair) or the errors (lower pair).
    if (mode == 1) {
        const int quantity = pair == 0 ? 2 : 3;
        if (odds_evens == 1)
            add_rows(rows, f, 2, 2, quantity);
        else if (odds_evens >= 2)
            add_rows(rows, f, 1, 1, quantity);
        else
            add_rows(rows, f, 1, 2, quantity);
    }
    return rows;
}

ProfileGraph profile_graph(const f::ResponseFile& response, int pair, int kind, int mode,
                           int odds_evens, ValueRange& upper_range) {
    ProfileGraph g;
    const int ns = static_cast<int>(response.site_names.size());
    const int nf = static_cast<int>(response.frequencies.size());
    // Series k (from 0) describes row k + 1 of the graph, because the X row goes in first; both
    // must keep the same order.
    g.series = profile_rows(nf, pair, mode, odds_evens);
    g.rows.push_back(x_row(response.offsets));
    ValueRange own;
    for (const ProfileRow& r : g.series) {
        std::vector<double> row(static_cast<std::size_t>(ns) + 1, 0.0);
        for (int s = 1; s <= ns; ++s) {
            const float v = response.value(r.frequency, s, kind, r.quantity);
            // The stored -1E32 is swapped for the profile mark, and only present values widen the
            // range.
            row[static_cast<std::size_t>(s)] = present(v) ? v : kProfileMissingMark;
            if (present(v)) {
                own.lo = std::min(own.lo, v);
                own.hi = std::max(own.hi, v);
            }
        }
        g.rows.push_back(std::move(row));
    }

    if (ns > 0) {
        const float first = static_cast<float>(response.offsets.front());
        const float last = static_cast<float>(response.offsets.back());
        // Offsets may run downwards along the line, so the ends are put in order first. Only the
        // first and last are looked at, which relies on the offsets being in line order.
        g.x = nice_limits(std::min(first, last), std::max(first, last));
    }
    // The upper pair keeps its range for the lower pair's modelled values,
    // which are then drawn on the same scale; errors have a scale of their
    // own.
    ValueRange range = own;
    // Overwritten on each upper call, even with an empty range; the lower pair's modelled values
    // then fall back on their own range.
    if (pair == 0)
        upper_range = own;
    else if (mode == 0 && !upper_range.empty())
        range = upper_range;
    if (range.empty()) return g;
    const bool errors = pair == 1 && mode == 1;
    // Errors are not resistivities, so they keep their least value as the lower end.
    const float lo = kind == 1 && !errors ? resistivity_floor(range.lo) : range.lo;
    g.y = nice_limits(lo, range.hi);
    return g;
}

int nearest_site(const std::vector<double>& offsets, double distance) {
    int best = 0;
    double best_d = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const double d = std::fabs(offsets[i] - distance);
        // best = 0 marks that no site has been taken yet, so the first is accepted at any
        // distance; the strict comparison afterwards keeps the earlier site on a tie.
        if (best == 0 || d < best_d) {
            best = static_cast<int>(i) + 1;
            best_d = d;
        }
    }
    return best;
}

// ---- misfit pseudosections ---------------------------------------------------------------------

int MisfitLayout::frequency_at(double y) const {
    if (!(row_height > 0)) return 0;
    // Rows are counted from the top while frequencies count from the foot. With top 10, row height
    // 20 and 4 frequencies, y = 15 gives 4 and y = 75 gives 1. Heights outside the picture go to
    // the nearest row, and the inner max keeps the clamp's bounds in order when there are no
    // frequencies.
    const int from_top = static_cast<int>(std::floor((y - top) / row_height));
    return std::clamp(frequency_count - from_top, 1, std::max(frequency_count, 1));
}

MisfitLayout misfit_layout(const std::vector<double>& offsets, int frequency_count, double left,
                           double top, double width, double height) {
    MisfitLayout m;
    m.left = left;
    m.top = top;
    m.frequency_count = frequency_count;
    const std::size_t n = offsets.size();
    // An early return leaves the scale and row height at 0, which valid() reports as unusable.
    if (n == 0 || frequency_count < 1 || !(width > 0) || !(height > 0)) return m;
    const double first = offsets.front(), last = offsets.back();
    const double span = last - first;
    // With one site, or all at one place, the one column fills the width.
    m.spacing = n > 1 && span > 0 ? span / static_cast<double>(n - 1) : 1.0;
    // Half a spacing is added at both ends. Offsets 0, 100 and 300 give a spacing of 150; a width
    // of 450 then gives scale 1 and origin -75.
    m.x_scale = width / ((span > 0 ? span : 0.0) + m.spacing);
    m.x_origin = first - m.spacing / 2;
    m.row_height = height / frequency_count;
    return m;
}

std::vector<MisfitBox> misfit_boxes(const f::ResponseFile& response, int kind,
                                    const MisfitLayout& layout) {
    std::vector<MisfitBox> boxes;
    if (!layout.valid()) return boxes;
    const int ns = static_cast<int>(response.site_names.size());
    const int nf =
        std::min<int>(static_cast<int>(response.frequencies.size()), layout.frequency_count);
    for (int i = 1; i <= nf; ++i) {
        double edge = layout.left;
        // Frequency nf takes the top row and frequency 1 the bottom one.
        const double bottom = layout.top + layout.row_height * (nf - i + 1);
        const double top = layout.top + layout.row_height * (nf - i);
        for (int b = 1; b <= ns; ++b) {
            // For offsets 0, 100 and 300 at scale 1 the right edges lie 150, 250 and 450 from the
            // left, so the last box ends exactly at the width.
            const double right = layout.left + (layout.spacing / 2 +
                                                response.offsets[static_cast<std::size_t>(b - 1)] -
                                                layout.x_origin) *
                                                   layout.x_scale;
            // Quantity 4 is the misfit, after observed, modelled and error.
            const float misfit = response.value(i, b, kind, 4);
            if (present(misfit))
                boxes.push_back({b, i, std::min(edge, right), std::max(edge, right), top, bottom,
                                 misfit, misfit_colour_index(misfit)});
            // Moved on even when no box was added, so a missing misfit leaves a gap and does not
            // widen the next box.
            edge = right;
        }
    }
    return boxes;
}

}  // namespace occam
