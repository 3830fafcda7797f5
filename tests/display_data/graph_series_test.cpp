// The graph series without a survey: slots filled, refreshed and grown, the
// values each graph shows under the hide setting, static shift and the
// master list, and the neighbour window of the multi-station mode.
#include <gtest/gtest.h>

#include "display_data/profile_data.h"
#include "display_data/repeat_data.h"
#include "display_data/state.h"
#include "display_data/station_data.h"
#include "reduction/state.h"

using namespace display_data;
using survey_db::ReadingValues;

namespace {

// A reading over `f` with resistivity `rho` and phase `phase` at every
// frequency, all flags 1.
ReadingValues reading(std::vector<float> f, float rho, float phase) {
    ReadingValues v;
    v.resize(static_cast<int>(f.size()));
    for (int i = 0; i < v.count; ++i) {
        v.frequency(i) = f[static_cast<size_t>(i)];
        v.value(i, 1) = rho;
        v.value(i, 2) = phase;
        v.flag(i, 1) = v.flag(i, 2) = 1;
    }
    return v;
}

reduction::MasterFrequencyList master(std::vector<float> f, std::vector<int32_t> on) {
    return {static_cast<int32_t>(f.size()), std::move(f), std::move(on)};
}

// Repeat data with `slot_count` slots of `points` points, as a load leaves
// it before the slots are filled.
RepeatGraphData repeats_with(int slot_count, const ReadingValues& first,
                             const reduction::MasterFrequencyList& m) {
    RepeatGraphData r;
    r.slot_count = slot_count;
    r.record_id.assign(static_cast<size_t>(slot_count) + 1, 0);
    r.use_reading.assign(static_cast<size_t>(slot_count) + 1, true);
    r.use_resistivity = r.use_phase = r.use_reading;
    for (int flag = 1; flag <= 2; ++flag)
        r.point_mask[static_cast<size_t>(flag)].assign(static_cast<size_t>(slot_count) + 1, {});
    r.master_index.assign(static_cast<size_t>(slot_count) + 1, {});
    r.resistivity_symbols = r.phase_symbols = PointSymbolArray(static_cast<size_t>(slot_count) + 1);
    r.resistivity_grid = r.phase_grid =
        std::vector<std::vector<float>>(static_cast<size_t>(2 * slot_count));
    r.resistivity_graph = r.phase_graph = GraphDataArray(static_cast<size_t>(2 * slot_count));
    EXPECT_TRUE(set_repeat_graph_slot(r, 1, 11, true, true, true, first, m));
    return r;
}

TEST(RepeatSlots, ARefreshWithFewerFrequenciesLeavesNoStalePoint) {
    const auto m = master({1, 10, 100}, {1, 1, 1});
    RepeatGraphData r = repeats_with(1, reading({1, 10, 100}, 50, 45), m);
    EXPECT_EQ(r.max_frequency_count, 3);
    // The recomputed average lost a frequency.
    ASSERT_TRUE(set_repeat_graph_slot(r, 1, 11, true, true, true, reading({1, 10}, 60, 40), m));
    fill_repeat_graphs(r, m, false);
    EXPECT_EQ(r.resistivity_graph[1][1], 60.0);
    EXPECT_EQ(r.resistivity_graph[1][3], missing);
    EXPECT_EQ(r.resistivity_graph[0][3], missing);
    EXPECT_EQ(r.master_index[1][3], 0);
    // A longer reading makes room instead of writing past the arrays.
    ASSERT_TRUE(set_repeat_graph_slot(r, 1, 11, true, true, true,
                                      reading({0.1f, 1, 10, 100, 1000}, 70, 30), m));
    EXPECT_EQ(r.max_frequency_count, 5);
    EXPECT_EQ(r.resistivity_graph[0].size(), 6u);
    EXPECT_EQ(r.master_index[1][1], -1);  // 0.1 Hz is not in the master list
    EXPECT_EQ(r.master_index[1][2], 1);
    fill_repeat_graphs(r, m, false);
    EXPECT_EQ(r.resistivity_graph[1][1], missing);  // never shown
    EXPECT_EQ(r.resistivity_graph[1][2], 70.0);
    EXPECT_FALSE(set_repeat_graph_slot(r, 2, 12, true, true, true, reading({1}, 1, 1), m));
    EXPECT_FALSE(set_repeat_graph_slot(r, 0, 12, true, true, true, reading({1}, 1, 1), m));
}

TEST(RepeatSlots, HiddenValuesAndMasterFlags) {
    const auto m = master({1, 10, 100}, {1, 0, 1});  // 10 Hz switched off
    ReadingValues v = reading({1, 10, 100}, 50, 45);
    v.flag(2, 1) = 0;  // 100 Hz resistivity masked
    v.value(0, 1) = survey_db::missing_value;
    RepeatGraphData r = repeats_with(1, v, m);
    EXPECT_EQ(r.resistivity_symbols[1][3], 2);
    EXPECT_EQ(r.phase_symbols[1][3], 1);
    EXPECT_EQ(r.resistivity_symbols[1][1], 1);  // missing, but its marker follows its mask
    EXPECT_FLOAT_EQ(r.resistivity_min, 50.0f);  // the missing value is not in the range

    fill_repeat_graphs(r, m, false);
    EXPECT_EQ(r.resistivity_graph[1][2], missing);  // switched off in the master list
    EXPECT_EQ(r.resistivity_graph[1][3], 50.0);     // masked but shown (its marker says so)
    fill_repeat_graphs(r, m, true);
    EXPECT_EQ(r.resistivity_graph[1][3], missing);
    EXPECT_EQ(r.phase_graph[1][3], 45.0);
    r.use_resistivity[1] = false;
    fill_repeat_graphs(r, m, true);
    EXPECT_EQ(r.resistivity_graph[1][1], missing);
    EXPECT_EQ(r.phase_graph[1][1], 45.0);  // phases stay
}

StationGraphData station_with(int slot_count, int points) {
    StationGraphData g;
    g.slot_count = slot_count;
    const auto n = static_cast<size_t>(slot_count) + 1;
    g.record_id.assign(n, 0);
    g.sample_rate.assign(n, 0);
    g.point_count.assign(n, 0);
    g.use_reading.assign(n, true);
    g.use_resistivity = g.use_phase = g.use_reading;
    g.static_shift.assign(n, 0);
    g.master_index.assign(n, std::vector<int32_t>(static_cast<size_t>(points) + 1, 0));
    for (int flag = 1; flag <= 2; ++flag) g.point_mask[static_cast<size_t>(flag)] = g.master_index;
    g.resistivity_symbols = g.phase_symbols = g.master_index;
    const std::vector<float> empty(static_cast<size_t>(points) + 1, missing_single);
    g.resistivity_grid = g.phase_grid = std::vector<std::vector<float>>(2 * (n - 1), empty);
    g.resistivity_graph = g.phase_graph =
        GraphDataArray(2 * (n - 1), std::vector<double>(static_cast<size_t>(points) + 1, missing));
    g.max_frequency_count = points;
    return g;
}

TEST(StationSlots, StaticShiftOfTheMergedRecordScalesEverySeries) {
    const auto m = master({1, 10, 100}, {1, 1, 0});
    StationGraphData g = station_with(2, 3);
    ReadingValues merged = reading({1, 10, 100}, 50, 45);
    merged.value(1, 1) = survey_db::missing_value;
    ASSERT_TRUE(set_station_graph_slot(g, 1, 0, 5, 0, true, true, true, 2.0f, merged, m));
    ASSERT_TRUE(set_station_graph_slot(g, 2, 4, 6, 32, true, false, true, 0.0f,
                                       reading({1, 10}, 80, 60), m));
    EXPECT_EQ(g.resistivity_symbols[2][1], 4);  // a marker given wins over the mask
    fill_station_graphs(g, m, false);
    EXPECT_EQ(g.resistivity_graph[1][1], 100.0);    // 50 x 2
    EXPECT_EQ(g.resistivity_graph[1][2], missing);  // missing stays missing
    EXPECT_EQ(g.resistivity_graph[1][3], missing);  // switched off in the master list
    EXPECT_EQ(g.resistivity_graph[3][1], 160.0);    // the average, by the merged factor
    EXPECT_FLOAT_EQ(g.resistivity_max, 80.0f);      // ranges without the factor
    fill_station_graphs(g, m, true);
    EXPECT_EQ(g.resistivity_graph[3][1], missing);  // UseResistivity off, hidden
    EXPECT_EQ(g.phase_graph[3][1], 60.0);
}

TEST(StationSlots, UnlistedFrequenciesAndGrowth) {
    const auto m = master({10}, {1});
    StationGraphData g = station_with(1, 1);
    // A record longer than the slots: they grow; 3 Hz is not listed.
    ASSERT_TRUE(
        set_station_graph_slot(g, 1, 0, 5, 0, true, true, true, 1.0f, reading({3, 10}, 20, 30), m));
    EXPECT_EQ(g.max_frequency_count, 2);
    EXPECT_EQ(g.master_index[1][1], -1);
    fill_station_graphs(g, m, false);
    EXPECT_EQ(g.resistivity_graph[1][1], missing);
    EXPECT_EQ(g.resistivity_graph[1][2], 20.0);
    // A shorter refresh: the points beyond it show nothing.
    ASSERT_TRUE(
        set_station_graph_slot(g, 1, 0, 5, 0, true, true, true, 1.0f, reading({10}, 25, 30), m));
    fill_station_graphs(g, m, false);
    EXPECT_EQ(g.point_count[1], 1);
    EXPECT_EQ(g.resistivity_graph[1][1], 25.0);
    EXPECT_EQ(g.resistivity_graph[1][2], missing);
}

TEST(ProfileGraphs, WhatEachStationShows) {
    ProfileData p;
    p.frequency_count = 2;
    p.station_count = 3;
    p.frequencies = {0, 1, 10};
    p.use_reading = {false, true, false, true};
    p.use_resistivity = {false, true, true, false};
    p.use_phase = {false, true, true, true};
    p.static_shift = {1, 2, 1, 1};
    p.mask[1] = {{}, {0, 1, 1, 1}, {0, 0, 1, 1}};
    p.mask[2] = {{}, {0, 1, 1, 1}, {0, 1, 1, 1}};
    p.resistivity_values = {
        {0, 100, 200, 300}, {0, 50, 60, survey_db::missing_value}, {0, 51, 61, 71}};
    p.phase_values = {{0, 100, 200, 300}, {0, 40, 41, 42}, {0, 43, 44, 45}};
    p.resistivity_graph = p.phase_graph = GraphDataArray(3, std::vector<double>(4, missing));
    const auto m = master({1, 10}, {1, 1});

    fill_profile_graphs(p, m, false);
    EXPECT_EQ(p.resistivity_graph[1][1], 100.0);  // static shift 2: 50 drawn at 100
    EXPECT_EQ(p.resistivity_graph[2][1], 102.0);  // masked, shown when not hiding
    EXPECT_EQ(p.resistivity_graph[1][2], 60.0);   // reading off, shown when not hiding
    EXPECT_EQ(p.resistivity_graph[1][3], missing);

    fill_profile_graphs(p, m, true);
    EXPECT_EQ(p.resistivity_graph[1][1], 100.0);
    EXPECT_EQ(p.resistivity_graph[2][1], missing);  // masked
    EXPECT_EQ(p.resistivity_graph[1][2], missing);  // station 2's reading is off
    EXPECT_EQ(p.phase_graph[1][2], missing);
    EXPECT_EQ(p.resistivity_graph[2][3], missing);  // station 3's resistivities are off
    EXPECT_EQ(p.phase_graph[2][3], 45.0);

    const auto off = master({1, 10}, {0, 1});
    fill_profile_graphs(p, off, false);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(p.resistivity_graph[1][static_cast<size_t>(k)], missing);
        EXPECT_EQ(p.phase_graph[1][static_cast<size_t>(k)], missing);
    }
    for (int f = 1; f <= 12; ++f) EXPECT_EQ(profile_marker(f), (f - 1) % 5 + 3);
}

TEST(Neighbours, WindowOnTheLine) {
    struct Case {
        const char* what;
        int first, last, current, n, side;
        bool all;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"both sides", 1, 9, 5, 2, 0, false, {3, 4, 6, 7}},
        {"Before at the first of five moves after it", 11, 15, 11, 2, 1, false, {12, 13}},
        {"After at the last of five moves before it", 11, 15, 15, 2, 2, false, {13, 14}},
        {"wider than the line stops at its ends", 11, 13, 12, 5, 0, false, {11, 13}},
        {"the whole line", 11, 14, 12, 2, 0, true, {11, 13, 14}},
        {"a line of one station", 7, 7, 7, 2, 0, false, {}},
        {"a count of 0", 1, 9, 5, 0, 0, false, {}},
        {"nothing chosen counts as both", 1, 9, 5, 1, -1, false, {4, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neighbour_window(c.first, c.last, c.current, c.n, c.side, c.all), c.rows)
            << c.what;
}

TEST(Neighbours, CountTextAndMarkers) {
    struct Case {
        const char* text;
        int n;
        bool reset;
    };
    const Case cases[] = {{"2", 2, false},   {" 3 ", 3, false}, {"2.5", 2, false},
                          {"3.5", 4, false}, {"0.4", 0, false}, {"0", 2, true},
                          {"-1", 2, true},   {"abc", 2, true},  {"", 2, true}};
    for (const Case& c : cases) {
        bool reset = false;
        EXPECT_EQ(neighbour_count_from_text(QString::fromLatin1(c.text), reset), c.n) << c.text;
        EXPECT_EQ(reset, c.reset) << c.text;
    }
    const int positions[] = {1, 2, 25, 26, 51};
    const int markers[] = {-1, -2, -25, -1, -1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(neighbour_marker(positions[i]), markers[i]);
}

}  // namespace
