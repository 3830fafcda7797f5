// What the cursor and a click on the six graphs mean: the status-bar
// texts, which station, record and frequency a point stands for, first and
// second clicks, captions, the flag toggles with their markers, and the
// file and event of a stored reading.
#include "display_data/graph_clicks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display_data/profile_data.h"
#include "display_data/state.h"
#include "reduction_fixture.h"
#include "survey_db/state.h"

using namespace display_data;

namespace {

template <class T>
std::vector<std::vector<T>> grid(int rows, int columns, T value) {
    return std::vector<std::vector<T>>(static_cast<size_t>(rows),
                                       std::vector<T>(static_cast<size_t>(columns), value));
}

TEST(GraphClicks, CursorReadoutFormatsByGraph) {
    struct Case {
        GraphArea area;
        int index;
        long outside;
        float x, y;
        const char *quantity, *x_text, *y_text;
    };
    const Case cases[] = {
        {GraphArea::profile, 1, 0, 250.04f, 45.678f, "Phase", "250.0", "45.68"},
        {GraphArea::profile, 0, 0, 99.96f, 1234.5f, "Resistivity", "100.0", "1234.50"},
        {GraphArea::repeats, 0, 0, 17.78f, 3.14159f, "Resistivity", "17.7800", "3.14"},
        {GraphArea::station, 1, 0, 0.00123f, -10.0f, "Phase", "0.0012", "-10.00"},
        // Outside the plot: the quantity stays, the position goes.
        {GraphArea::profile, 1, 1, 250.0f, 45.0f, "Phase", "", ""},
        {GraphArea::station, 0, -1, 10.0f, 45.0f, "Resistivity", "", ""},
    };
    for (const Case& c : cases) {
        const CursorReadout r = cursor_readout(c.area, c.index, c.outside, c.x, c.y);
        EXPECT_EQ(r.quantity, c.quantity);
        EXPECT_EQ(r.x, c.x_text) << c.x;
        EXPECT_EQ(r.y, c.y_text) << c.y;
    }
}

TEST(GraphClicks, AToggleBringsAnyStoredFlagIntoZeroOrOne) {
    const int cases[][2] = {{1, 0}, {0, 1}, {2, 0}, {-1, 1}, {7, 0}};
    for (const auto& c : cases) EXPECT_EQ(toggled_flag(c[0]), c[1]) << c[0];
    EXPECT_EQ(flag_of_graph(0), 1);
    EXPECT_EQ(flag_of_graph(1), 2);
    EXPECT_EQ(flag_of_graph(2), 0);
}

// Two lines of three stations; the profile of line 2 shows its stations in
// columns 1..3 (station IDs 21, 22, 23) at three frequencies.
class ProfileClicks : public ::testing::Test {
  protected:
    void SetUp() override {
        cache.station_count = 6;
        cache.station_ids = {0, 11, 12, 13, 21, 22, 23};
        cache.station_values = {0, 100, 200, 300, 100, 200, 300};
        cache.line_count = 2;
        cache.line_index_table.assign(8, {0, 0, 0});
        cache.line_index_table[1][1] = 1;
        cache.line_index_table[2][1] = 4;
        cache.line_index_table[3][1] = 7;
        for (int r = 1; r <= 6; ++r)
            cache.line_index_table[static_cast<size_t>(r)][2] = r < 4 ? 1 : 2;

        p.frequency_count = 3;
        p.frequencies = {0.0f, 0.1f, 17.78f, 316.2f};
        p.station_count = 3;
        p.merged_ids = {0, 501, 502, 503};
        p.station_ids = {0, 21, 22, 23};
        for (int flag = 1; flag <= 2; ++flag) p.mask[static_cast<size_t>(flag)] = grid(4, 4, 1);
        p.resistivity_symbols = grid(4, 4, 0);
        p.phase_symbols = grid(4, 4, 0);
        for (int f = 1; f <= 3; ++f)
            for (int k = 1; k <= 3; ++k)
                p.resistivity_symbols[size_t(f)][size_t(k)] =
                    p.phase_symbols[size_t(f)][size_t(k)] = profile_marker(f);

        sel.line_index = 2;
        sel.station_row = 5;  // station 200 of line 2, column 2
    }
    StationCache cache;
    ProfileData p;
    CurrentSelection sel;
};

TEST_F(ProfileClicks, FirstClickSelectsSecondTogglesOtherFrequencyDoesNothing) {
    using Step = ProfileClick::Step;
    struct Case {
        int series, column;
        const char* shown;
        Step step;
        int row;
        const char* text;
    };
    const Case cases[] = {
        {3, 3, "", Step::select, 6, "316.2000"},          // another station
        {3, 3, "316.2000", Step::select, 6, "316.2000"},  // still another station
        {2, 2, "17.7800", Step::toggle, 5, "17.7800"},    // the point shown
        {2, 2, "17.78", Step::none, 5, "17.7800"},        // the text must match exactly
        {1, 2, "17.7800", Step::none, 5, "0.1000"},       // current station, other frequency
        {4, 2, "17.7800", Step::none, 0, ""},             // beyond the frequencies
        {2, 0, "17.7800", Step::none, 0, ""},             // no column
    };
    for (const Case& c : cases) {
        const ProfileClick click =
            resolve_profile_click(p, cache, sel, c.series, c.column, c.shown);
        EXPECT_EQ(click.step, c.step) << c.series << "," << c.column << " " << c.shown;
        EXPECT_EQ(click.station_row, c.row) << c.series << "," << c.column;
        EXPECT_EQ(click.frequency_text, c.text);
    }
    // The column's station is looked for on the current line only: a
    // column whose StationID belongs to line 1 finds no row.
    p.station_ids[3] = 12;
    EXPECT_EQ(resolve_profile_click(p, cache, sel, 1, 3, "").step, Step::none);
    EXPECT_EQ(resolve_profile_click(p, cache, sel, 1, 3, "").station_row, 0);
}

TEST_F(ProfileClicks, ToggleMasksThenUnmasksOnTheClickedGraphOnly) {
    auto t = toggle_profile_point(p, 2, 2, 2);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.value(), 0);
    EXPECT_EQ(p.mask[2][2][2], 0);
    EXPECT_EQ(p.phase_symbols[2][2], 2);
    EXPECT_EQ(p.resistivity_symbols[2][2], profile_marker(2));  // the other graph keeps its marker
    EXPECT_EQ(p.mask[1][2][2], 1);
    t = toggle_profile_point(p, 2, 2, 2);
    EXPECT_EQ(p.mask[2][2][2], 1);
    EXPECT_EQ(p.phase_symbols[2][2], profile_marker(2));

    // A toggle taken back leaves flag and marker as they were.
    const auto again = toggle_profile_point(p, 1, 3, 1);
    EXPECT_EQ(p.resistivity_symbols[3][1], 2);
    again.take_back();
    EXPECT_EQ(p.mask[1][3][1], 1);
    EXPECT_EQ(p.resistivity_symbols[3][1], profile_marker(3));
    EXPECT_FALSE(toggle_profile_point(p, 1, 9, 1));
    EXPECT_FALSE(toggle_profile_point(p, 3, 1, 1));
}

TEST_F(ProfileClicks, FlagsGoToTheReadingFrequencyEqualToTheSeries) {
    survey_db::ReadingValues reading;
    reading.resize(3);
    reading.frequency(0) = 316.2f;
    reading.frequency(1) = 17.78f;
    reading.frequency(2) = 1.0f;
    for (int i = 0; i < 3; ++i) reading.flag(i, 1) = reading.flag(i, 2) = 1;
    p.mask[1][2][2] = 0;
    ASSERT_TRUE(apply_profile_flags(p, 2, 2, reading));
    EXPECT_EQ(reading.flag(1, 1), 0);
    EXPECT_EQ(reading.flag(1, 2), 1);
    EXPECT_EQ(reading.flag(0, 1), 1);
    // 0.1 Hz is not in the reading: nothing changes.
    p.mask[1][1][2] = 0;
    const auto before = reading.mask;
    EXPECT_FALSE(apply_profile_flags(p, 1, 2, reading));
    EXPECT_EQ(reading.mask, before);
    // Equality is that of the single-precision values: the next float above
    // 17.78 is another frequency.
    reading.frequency(1) = std::nextafter(17.78f, 100.0f);
    EXPECT_FALSE(apply_profile_flags(p, 2, 2, reading));
}

// Repeat graphs of an average and two repeats over two points (pair layout,
// X rows 0, 2, 4).
RepeatGraphData repeats_of_three() {
    RepeatGraphData r;
    r.slot_count = 3;
    r.repeat_count = 2;
    r.max_frequency_count = 2;
    r.record_id = {0, 70, 71, 72};
    r.resistivity_grid = grid(6, 3, missing_single);
    for (size_t s = 1; s <= 3; ++s) {
        r.resistivity_grid[2 * s - 2][1] = 1024.0f;
        r.resistivity_grid[2 * s - 2][2] = 17.78f;
    }
    r.resistivity_grid[4][2] = missing_single;  // repeat 2 has one frequency
    for (int flag = 1; flag <= 2; ++flag) r.point_mask[size_t(flag)] = grid(4, 3, 1);
    r.resistivity_symbols = grid(4, 3, 1);
    r.phase_symbols = grid(4, 3, 1);
    return r;
}

TEST(GraphClicks, RepeatCaptionsRecordsAndFrequencies) {
    RepeatGraphData r = repeats_of_three();
    RepeatClick c = resolve_repeat_click(r, 1, 2);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.caption, "Average");
    EXPECT_EQ(c.record_id, 70);
    EXPECT_EQ(c.frequency_text, "17.7800");
    c = resolve_repeat_click(r, 3, 1);
    EXPECT_EQ(c.caption, "Repeat 2");
    EXPECT_EQ(c.record_id, 72);
    EXPECT_EQ(c.frequency_text, "1024.0000");
    // A point the repeat does not have names it but edits nothing.
    c = resolve_repeat_click(r, 3, 2);
    EXPECT_EQ(c.caption, "Repeat 2");
    EXPECT_FALSE(c.valid);
    EXPECT_FALSE(resolve_repeat_click(r, 4, 1).valid);
    EXPECT_TRUE(resolve_repeat_click(r, 4, 1).caption.isEmpty());

    // Toggle on the phase graph: marker 2, then 1 again; the resistivity
    // flag stays.
    auto t = toggle_repeat_point(r, 2, 2, 1);
    EXPECT_EQ(t.value(), 0);
    EXPECT_EQ(r.phase_symbols[2][1], 2);
    EXPECT_EQ(r.point_mask[1][2][1], 1);
    toggle_repeat_point(r, 2, 2, 1);
    EXPECT_EQ(r.phase_symbols[2][1], 1);

    // The slot's flags over the reading's own frequencies.
    r.point_mask[1][2][2] = 0;
    survey_db::ReadingValues reading;
    reading.resize(2);
    copy_point_flags(r.point_mask, 2, reading);
    EXPECT_EQ(reading.mask, (std::vector<std::int32_t>{1, 1, 0, 1}));
}

// A station's graphs: merged record, two computed averages (1024, 32), one
// imported average (32) and one further merged record.
StationGraphData station_of_five() {
    StationGraphData s;
    s.slot_count = 5;
    s.computed_average_count = 2;
    s.imported_average_count = 1;
    s.further_merged_count = 1;
    s.max_frequency_count = 1;
    s.record_id = {0, 90, 91, 92, 93, 94};
    s.sample_rate = {0, 0, 1024, 32, 32, 0};
    s.resistivity_grid = grid(10, 2, missing_single);
    for (size_t k = 1; k <= 5; ++k) s.resistivity_grid[2 * k - 2][1] = 0.5f;
    for (int flag = 1; flag <= 2; ++flag) s.point_mask[size_t(flag)] = grid(6, 2, 1);
    s.resistivity_symbols = grid(6, 2, 1);
    s.phase_symbols = grid(6, 2, 1);
    return s;
}

TEST(GraphClicks, StationSeriesCaptionsAndWhatIsEdited) {
    using Kind = StationClick::Kind;
    StationCache cache;
    cache.station_values = {0, 100, 200, 300, 1250.5};
    const StationGraphData s = station_of_five();
    struct Case {
        int series;
        Kind kind;
        const char* caption;
        float rate;
        bool editable;
    };
    const Case cases[] = {
        {1, Kind::merged, "Merged data", 0, true},
        {2, Kind::computed_average, "Averaged data for 1024", 1024, true},
        {3, Kind::computed_average, "Averaged data for 32", 32, true},
        {4, Kind::imported_average, "Averaged file for 32", 32, true},
        {5, Kind::merged_file, "Merged file data", 0, false},
        {6, Kind::none, "", 0, false},
    };
    for (const Case& c : cases) {
        const StationClick click = resolve_station_click(s, cache, c.series, 1);
        EXPECT_EQ(click.kind, c.kind) << c.series;
        EXPECT_EQ(click.caption, c.caption);
        EXPECT_EQ(click.editable(), c.editable) << c.series;
        if (c.kind != Kind::none) {
            EXPECT_FLOAT_EQ(click.sample_rate, c.rate);
            EXPECT_EQ(click.frequency_text, "0.5000");
        }
    }

    // Multi-station mode: every series after the first is a neighbour,
    // named by its station in the short number form, and not edited.
    StationGraphData n = station_of_five();
    n.computed_average_count = n.imported_average_count = n.further_merged_count = 0;
    n.slot_count = 3;
    n.neighbour_count = 2;
    n.neighbour_rows = {0, 3, 4};
    EXPECT_EQ(resolve_station_click(n, cache, 1, 1).caption, "Merged data");
    const StationClick third = resolve_station_click(n, cache, 2, 1);
    EXPECT_EQ(third.kind, Kind::neighbour);
    EXPECT_EQ(third.caption, "Merged for  300");
    EXPECT_FALSE(third.editable());
    EXPECT_EQ(resolve_station_click(n, cache, 3, 1).caption, "Merged for  1250.5");
}

TEST(GraphClicks, StationMaskOfTwoCountsAsUsed) {
    StationGraphData s = station_of_five();
    s.point_mask[1][3][1] = 2;
    const auto t = toggle_station_point(s, 1, 3, 1);
    EXPECT_EQ(t.value(), 0);
    EXPECT_EQ(s.resistivity_symbols[3][1], 2);
    toggle_station_point(s, 1, 3, 1);
    EXPECT_EQ(s.point_mask[1][3][1], 1);
    EXPECT_EQ(s.resistivity_symbols[3][1], 1);
}

TEST(GraphClicks, ScanRateBoxShowsTheRateInEitherForm) {
    EXPECT_TRUE(scan_rate_text_shows(" 32", 32.0f));
    EXPECT_TRUE(scan_rate_text_shows("32", 32.0f));
    EXPECT_TRUE(scan_rate_text_shows(" .5", 0.5f));
    EXPECT_TRUE(scan_rate_text_shows("0.5", 0.5f));
    EXPECT_FALSE(scan_rate_text_shows("", 32.0f));
    EXPECT_FALSE(scan_rate_text_shows("1024", 32.0f));
    EXPECT_FALSE(scan_rate_text_shows("32.5", 32.0f));
}

class ReadingSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { reduction_test::open_new_survey(QStringLiteral("clicks.mdb")); }
    void TearDown() override { survey_db::reset_survey_db_state(); }
};

TEST_F(ReadingSourceTest, FileAndEventOfAStoredReading) {
    reduction_test::RawReading raw;
    raw.event = 7;
    raw.values.resize(3);
    const int id = reduction_test::store_raw(raw);
    auto& db = survey_db::survey_database;
    auto st = db.prepare(
        "UPDATE FileTable SET SurveyFile = ? WHERE ID = "
        "(SELECT FileID FROM ReadingsDataTable WHERE ID = ?)");
    st.bind_all(QStringLiteral("  L1000 S100.edi  "), id);
    st.run();

    ReadingSource s = reading_source(id);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.frequency_count, 3);
    EXPECT_EQ(s.file, "L1000 S100.edi");
    EXPECT_EQ(s.event, "7");

    // A computed record has no file; an empty event number shows nothing.
    auto change = db.prepare(
        "UPDATE ReadingsDataTable SET FileID = -1, EventNumber = NULL "
        "WHERE ID = ?");
    change.bind_all(id);
    change.run();
    s = reading_source(id);
    EXPECT_TRUE(s.found);
    EXPECT_TRUE(s.file.isEmpty());
    EXPECT_TRUE(s.event.isEmpty());
    EXPECT_FALSE(reading_source(id + 100).found);

    // A damaged reading is there, but has no point to click.
    db.exec("UPDATE ReadingsDataTable SET NumFrequencies = 2 WHERE ID = " + std::to_string(id));
    s = reading_source(id);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.frequency_count, 0);
}

}  // namespace
