// The results' graphs as data: history graphs, station curves, response
// profiles and misfit pseudosections.
#include "occam/response_views.h"

#include <gtest/gtest.h>

using namespace occam;
namespace f = occam::formats;

namespace {

// A response of sites at `offsets` and frequencies 1, 10, 100, ... Hz with
// every value missing.
f::ResponseFile response_of(const std::vector<double>& offsets, int frequencies) {
    f::ResponseFile r;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        r.site_names.push_back("S" + std::to_string(i));
    r.offsets = offsets;
    for (int j = 0; j < frequencies; ++j) r.frequencies.push_back(std::pow(10.0, j));
    r.values.assign(static_cast<std::size_t>(frequencies) * offsets.size() * 8,
                    f::response_missing);
    return r;
}

std::vector<std::pair<int, int>> rows_of(const std::vector<ProfileRow>& rows) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : rows) out.emplace_back(r.frequency, r.quantity);
    return out;
}

}  // namespace

TEST(ResponseViews, ProfileRowsForSevenFrequencies) {
    using R = std::vector<std::pair<int, int>>;
    const struct {
        int pair, mode, odds_evens;
        R rows;  // (frequency, quantity)
    } cases[] = {
        // Upper pair, "Observed only": odds, evens, all.
        {0, 0, 0, {{1, 1}, {3, 1}, {5, 1}, {7, 1}}},
        {0, 0, 1, {{2, 1}, {4, 1}, {6, 1}}},
        {0, 0, 2, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        // "Observed and Modelled" with odds: observed 1, 3, 5, 7 then modelled.
        {0, 1, 0, {{1, 1}, {3, 1}, {5, 1}, {7, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 2}}},
        {0, 1, 1, {{2, 1}, {4, 1}, {6, 1}, {2, 2}, {4, 2}, {6, 2}}},
        // A text that names no entry: all observed, odd modelled.
        {0,
         1,
         -1,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 2}}},
        // Lower pair: modelled values, or errors.
        {1, 0, 1, {{2, 2}, {4, 2}, {6, 2}}},
        {1, 1, 2, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {1, 1, 0, {{1, 3}, {3, 3}, {5, 3}, {7, 3}}},
        {1, -1, 2, {}},  // a mode that names no entry: nothing below
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows_of(profile_rows(7, c.pair, c.mode, c.odds_evens)), c.rows)
            << "pair " << c.pair << " mode " << c.mode << " odds/evens " << c.odds_evens;
}

TEST(ResponseViews, HistoryLimitsIgnoreIterationsWithoutAFile) {
    OccamIterationHistory h;
    h.highest = 3;
    h.misfit[1] = 4.0f;
    h.misfit[3] = 2.0f;  // iteration 2 gave nothing
    h.roughness[1] = 100.0f;
    h.roughness[3] = 100.0f;

    const HistoryGraph misfit = history_graph(h, kHistoryMisfit);
    ASSERT_TRUE(misfit.drawn);
    EXPECT_EQ(misfit.rows[0], (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(misfit.rows[1], (std::vector<double>{0, 4.0, kHistoryMissingMark, 2.0}));
    EXPECT_FLOAT_EQ(misfit.y.minimum, 1.8f);
    EXPECT_FLOAT_EQ(misfit.y.maximum, 4.4f);
    EXPECT_FLOAT_EQ(misfit.x.minimum, 0.5f);
    EXPECT_FLOAT_EQ(misfit.x.maximum, 3.5f);
    EXPECT_FLOAT_EQ(misfit.x.step, 1.0f);

    // Equal values still show, 10 % either side.
    const HistoryGraph rough = history_graph(h, kHistoryRoughness);
    ASSERT_TRUE(rough.drawn);
    EXPECT_FLOAT_EQ(rough.y.minimum, 90.0f);
    EXPECT_FLOAT_EQ(rough.y.maximum, 110.0f);
    // No value at all: nothing to draw.
    EXPECT_FALSE(history_graph(h, kHistoryLagrange).drawn);

    // Tick spacing by the highest number.
    for (auto [highest, step] : {std::pair{9, 1.0f}, {10, 2.0f}, {25, 5.0f}, {50, 10.0f}}) {
        h.highest = highest;
        h.lagrange[highest] = 1.0f;
        EXPECT_FLOAT_EQ(history_graph(h, kHistoryLagrange).x.step, step) << highest;
        EXPECT_FLOAT_EQ(history_graph(h, kHistoryLagrange).x.maximum, highest + 0.5f);
    }
}

TEST(ResponseViews, StationCurvesAreObservedAgainstModelled) {
    f::ResponseFile r = response_of({0, 100}, 3);
    for (int j = 1; j <= 3; ++j) {
        r.value(j, 2, 1, 1) = 2.5f + j;       // observed log10 resistivity
        r.value(j, 2, 1, 2) = 2.6f + j;       // modelled
        r.value(j, 2, 1, 3) = -0.1f;          // error
        r.value(j, 2, 2, 1) = 40.0f + 5 * j;  // phase
        r.value(j, 2, 2, 2) = 41.0f + 5 * j;
    }
    r.value(2, 2, 2, 2) = f::response_missing;

    const StationGraph res = station_graph(r, 2, 1);
    ASSERT_EQ(res.rows.size(), 3u);
    EXPECT_EQ(res.rows[0], (std::vector<double>{1, 1, 10, 100}));
    EXPECT_FLOAT_EQ(res.rows[2][1], 3.6f);  // the modelled value, not the error
    EXPECT_FLOAT_EQ(res.rows[1][3], 5.5f);
    // Whole decades around 1 to 100 Hz.
    EXPECT_FLOAT_EQ(res.x.minimum, 1.0f);
    EXPECT_FLOAT_EQ(res.x.maximum, 100.0f);
    // 3.5 is above 1: the axis starts from 0.8 x 3.5 = 2.8, rounded down to
    // a whole step (0.6 for 2.8 to 5.6 in five steps).
    EXPECT_LE(res.y.minimum, 2.8f);
    EXPECT_GT(res.y.minimum, 2.8f - res.y.step);
    EXPECT_GE(res.y.maximum, 5.6f);

    const StationGraph phase = station_graph(r, 2, 2);
    EXPECT_EQ(phase.rows[2][2], f::response_missing);  // passed on for the graph to leave out
    EXPECT_LE(phase.y.minimum, 45.0f);
    EXPECT_GE(phase.y.maximum, 56.0f);

    // A site with no values: 1 to 10, resistivity from 0.
    const StationGraph empty = station_graph(r, 1, 1);
    EXPECT_FLOAT_EQ(empty.y.minimum, 0.0f);
    EXPECT_FLOAT_EQ(empty.y.maximum, 10.0f);
    // Values below 0 (log10 of less than 1 ohm-m) stay on the axis.
    r.value(1, 1, 1, 1) = -0.7f;
    EXPECT_LE(station_graph(r, 1, 1).y.minimum, -0.7f);
}

TEST(ResponseViews, ProfileGraphsShareTheUpperRangeForModelledValuesOnly) {
    f::ResponseFile r = response_of({0, 100, 400}, 2);
    for (int s = 1; s <= 3; ++s)
        for (int j = 1; j <= 2; ++j) {
            r.value(j, s, 1, 1) = 2.0f + s;
            r.value(j, s, 1, 2) = 2.1f + s;
            r.value(j, s, 1, 3) = -0.1f * s;
        }
    r.value(2, 3, 1, 1) = f::response_missing;

    ValueRange upper;
    const ProfileGraph top = profile_graph(r, 0, 1, 1, 2, upper);  // observed and modelled, all
    ASSERT_EQ(top.rows.size(), 5u);
    EXPECT_EQ(top.rows[0], (std::vector<double>{1, 0, 100, 400}));
    EXPECT_EQ(top.rows[2][3], kProfileMissingMark);
    EXPECT_FLOAT_EQ(upper.lo, 3.0f);
    EXPECT_FLOAT_EQ(upper.hi, 5.1f);
    EXPECT_LE(top.x.minimum, 0.0f);
    EXPECT_GE(top.x.maximum, 400.0f);

    // Modelled values below: the same scale as above (lowered once).
    const ProfileGraph modelled = profile_graph(r, 1, 1, 0, 2, upper);
    EXPECT_FLOAT_EQ(modelled.y.minimum, top.y.minimum);
    EXPECT_FLOAT_EQ(modelled.y.maximum, top.y.maximum);
    // Errors below: a scale of their own, around their values.
    const ProfileGraph errors = profile_graph(r, 1, 1, 1, 2, upper);
    EXPECT_LE(errors.y.minimum, -0.3f);
    EXPECT_GE(errors.y.maximum, -0.1f);
    EXPECT_LT(errors.y.maximum, 1.0f);

    // One site: a defined distance axis around it.
    f::ResponseFile one = response_of({250}, 1);
    ValueRange ignored;
    const ProfileGraph single = profile_graph(one, 0, 2, 0, 2, ignored);
    EXPECT_LT(single.x.minimum, 250.0f);
    EXPECT_GT(single.x.maximum, 250.0f);
}

TEST(ResponseViews, MisfitBoxesAlongTheLine) {
    // Sites at 0, 100 and 400 (mean spacing 200): the left edge lies at -100
    // and the boxes end at 100, 200 and 500, so they span 200, 100 and 300.
    f::ResponseFile r = response_of({0, 100, 400}, 2);
    for (int s = 1; s <= 3; ++s) r.value(1, s, 1, 4) = 0.02f * s;
    r.value(2, 1, 1, 4) = -5.9f;
    r.value(2, 3, 1, 4) = 0.0f;  // site 2 has no misfit at frequency 2

    // 600 units of distance across 60 picture units; rows 10 high.
    const MisfitLayout m = misfit_layout(r.offsets, 2, 5, 4, 60, 20);
    ASSERT_TRUE(m.valid());
    EXPECT_DOUBLE_EQ(m.spacing, 200.0);
    EXPECT_DOUBLE_EQ(m.x_origin, -100.0);
    EXPECT_DOUBLE_EQ(m.x_scale, 0.1);
    EXPECT_DOUBLE_EQ(m.row_height, 10.0);

    const std::vector<MisfitBox> boxes = misfit_boxes(r, 1, m);
    ASSERT_EQ(boxes.size(), 5u);
    // Frequency 1 in the lower row.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].frequency, 1);
        EXPECT_DOUBLE_EQ(boxes[i].top, 14.0);
        EXPECT_DOUBLE_EQ(boxes[i].bottom, 24.0);
    }
    EXPECT_DOUBLE_EQ(boxes[0].left, 5.0);
    EXPECT_DOUBLE_EQ(boxes[0].right, 25.0);
    EXPECT_DOUBLE_EQ(boxes[1].right, 35.0);
    EXPECT_DOUBLE_EQ(boxes[2].right, 65.0);
    EXPECT_EQ(boxes[0].colour_index, 128);
    // Frequency 2: site 2 leaves a gap; site 3's box still starts at the
    // gap's right edge.
    EXPECT_EQ(boxes[3].colour_index, 3);
    EXPECT_EQ(boxes[4].site, 3);
    EXPECT_DOUBLE_EQ(boxes[4].left, 35.0);
    EXPECT_DOUBLE_EQ(boxes[4].top, 4.0);

    // Read-out: the row under the point, its lower and upper half alike.
    EXPECT_EQ(m.frequency_at(5.0), 2);
    EXPECT_EQ(m.frequency_at(13.9), 2);
    EXPECT_EQ(m.frequency_at(14.1), 1);
    EXPECT_EQ(m.frequency_at(23.9), 1);

    // One site fills the width.
    const MisfitLayout one = misfit_layout({250}, 2, 5, 4, 60, 20);
    ASSERT_TRUE(one.valid());
    f::ResponseFile single = response_of({250}, 1);
    single.value(1, 1, 2, 4) = 1.0f;
    const std::vector<MisfitBox> b = misfit_boxes(single, 2, misfit_layout({250}, 1, 5, 4, 60, 20));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_DOUBLE_EQ(b[0].left, 5.0);
    EXPECT_DOUBLE_EQ(b[0].right, 65.0);
}

TEST(ResponseViews, NearestSite) {
    const std::vector<double> offsets{0, 100, 400};
    const struct {
        double d;
        int site;
    } cases[] = {{-500, 1}, {50, 1}, {50.1, 2}, {250, 2}, {260, 3}, {1e6, 3}};
    for (const auto& c : cases) EXPECT_EQ(nearest_site(offsets, c.d), c.site) << c.d;
    EXPECT_EQ(nearest_site({}, 0), 0);
}
