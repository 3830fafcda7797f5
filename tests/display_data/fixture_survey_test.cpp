// The displays' series over a survey imported from EDI files by the
// program's own import run (display_fixture.h says what it holds): the
// lists, the station cache, the profiles, the station graphs and the
// repeats.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cmath>

#include "base/numeric_helpers.h"
#include "display_data/edit_readings.h"
#include "display_data/graph_limits.h"
#include "display_data/profile_data.h"
#include "display_data/repeat_data.h"
#include "display_data/state.h"
#include "display_data/station_data.h"
#include "display_data/survey_lists.h"
#include "display_fixture.h"
#include "import/state.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "survey_db/state.h"
#include "test_env.h"

using namespace display_data;
namespace fx = display_fixture;

namespace {

// Master position of the fixture's frequency k (0 the highest): the list is
// ascending over all twelve.
int position_of(int k) { return 12 - k; }

// Building the survey runs a whole import, so it happens once for the suite; the tests then change
// only private copies. The code under test keeps its results in process-wide globals
// (survey_database, station_cache, profile_data and others), so these are reset before and after
// each test. Without that, one test's lists or selection would leak into the next.
class FixtureSurvey : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const QString folder = testenv::temp_dir() + QStringLiteral("/display_fixture");
        QString why;
        // An empty path is the sign of failure; why then carries the reason into the test output.
        built_ = fx::make_survey_file(folder, &why);
        ASSERT_FALSE(built_.isEmpty()) << why.toStdString();
    }

    void SetUp() override {
        // Checked here as well, because without a built survey there is nothing to copy and later
        // failures would hide the real cause.
        ASSERT_FALSE(built_.isEmpty());
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
        reset_display_state();
        // Every test works on its own copy.
        const QString copy =
            testenv::temp_dir() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".mdb";
        // QFile::copy refuses to overwrite an existing file and returns false, so the fresh UUID
        // in the name is what keeps this from failing on leftovers of another run.
        ASSERT_TRUE(QFile::copy(built_, copy));
        survey_db::survey_database.open(copy);
        // The open flag is a separate global that the fixture sets itself, next to the open call.
        survey_db::database_open = true;
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
        reset_display_state();
    }

    // The lists loaded and the first reference type shown, as the list
    // loading and the reference type's handler leave the selection.
    SurveyListsLoad load() {
        SurveyListsLoad l = load_survey_lists_data(0);
        // Loading the lists leaves the reference type at -1, meaning none chosen, so the choice
        // has to be made here before a test asks for graphs.
        current_selection.reference_type = 0;
        // Fills the master frequency list whose positions the tests index by; an empty text means
        // success. EXPECT rather than ASSERT, because a fatal assertion can't be used in a
        // function that returns a value.
        EXPECT_TRUE(reduction::create_frequency_lists().isEmpty());
        return l;
    }

    // The curves are held in single precision, so the tolerance grows with the value: for 100 it
    // is 0.001 + 0.00001. The fixed part keeps some tolerance when the expected value is 0.
    static void expect_curve(float value, double expected) {
        EXPECT_NEAR(value, expected, std::fabs(expected) * 1e-5 + 1e-5);
    }

    static QString built_;
};

QString FixtureSurvey::built_;

// Calls the list loading directly instead of load(), because the reference type of -1 checked at
// the end would already be overwritten with 0.
TEST_F(FixtureSurvey, ListsStationOrderAndPlanWindow) {
    const SurveyListsLoad l = load_survey_lists_data(0);
    ASSERT_TRUE(l.complete);
    EXPECT_EQ(l.reference_types, std::vector<int>{0});
    EXPECT_EQ(l.data_types, QStringList({"ExHx", "ExHy", "EyHx", "EyHy"}));
    // Counted from 0, unlike the rows and lines below: entry 1 is "ExHy", the data type the
    // selection then holds.
    EXPECT_EQ(l.data_type_entry, 1);
    EXPECT_EQ(l.dipole_lengths, std::vector<float>{100.0f});
    EXPECT_EQ(l.line_entries, QStringList({"100N", "200N"}));

    const StationCache& c = station_cache;
    ASSERT_EQ(c.station_count, 8);
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        // Rows count from 1 and run line by line, four stations each: row 6 gives line (6 - 1) / 4
        // = 1, "200N", and station entry (6 - 1) % 4 = 1.
        const auto r = static_cast<size_t>(row);
        EXPECT_EQ(c.line_texts[r], QLatin1String(fx::kLines[(row - 1) / 4]));
        EXPECT_EQ(c.station_values[r], fx::kStations[(row - 1) % 4]);
        EXPECT_EQ(c.coordinates[1][r], fx::kStations[(row - 1) % 4]);  // local X: the station
        EXPECT_EQ(c.coordinates[2][r], row <= 4 ? 100.0 : 200.0);      // local Y: the line
        EXPECT_EQ(c.line_of_row(row), row <= 4 ? 1 : 2);
    }
    EXPECT_EQ(c.line_count, 2);
    EXPECT_EQ(c.first_row(1), 1);
    EXPECT_EQ(c.first_row(2), 5);
    // One line past the last answers with one row past the last, so a line's rows can be taken as
    // first_row(n) up to first_row(n + 1) - 1 for the last line too.
    EXPECT_EQ(c.first_row(3), 9);

    // Stations over 300 east and 100 north: the window is made square.
    const PlanExtents& e = plan_extents;
    EXPECT_EQ(e.x_min, 100.0);
    EXPECT_EQ(e.x_max, 400.0);
    // The lines lie at 100 and 200, centre 150. Half of the larger span, 300 / 2, on either side
    // of it gives 0 to 300.
    EXPECT_EQ(e.y_min, 0.0);
    EXPECT_EQ(e.y_max, 300.0);
    EXPECT_EQ(e.x_centre, 250.0);
    EXPECT_EQ(e.y_centre, 150.0);
    EXPECT_EQ(e.zoom_factor, 0.0f);

    const CurrentSelection& s = current_selection;
    EXPECT_EQ(s.station_row, -1);
    EXPECT_EQ(s.reference_type, -1);
    EXPECT_EQ(s.data_type, "ExHy");
    EXPECT_EQ(s.dipole_length, 100.0f);
    EXPECT_EQ(s.line_text, "100N");
    EXPECT_EQ(s.line_index, 1);
}

TEST_F(FixtureSurvey, ProfilesOfBothLines) {
    load();
    ASSERT_EQ(reduction::master_frequencies.count, 12);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        // The line is named twice, by its index in the selection and by its text in the call; both
        // have to mean the same line.
        current_selection.line_index = line + 1;
        EXPECT_TRUE(
            generate_profile_data(QLatin1String(fx::kLines[line]), 0, "ExHy", 100.0f).isEmpty());
        const ProfileData& p = profile_data;
        ASSERT_EQ(p.frequency_count, 12);
        ASSERT_EQ(p.station_count, 4);
        EXPECT_EQ(current_selection.stations_on_line, 4);
        for (int s = 1; s <= 4; ++s) {
            const auto k_col = static_cast<size_t>(s);
            // Row 0 holds the station positions, the X values of the profile; the frequencies
            // follow in rows 1 to 12.
            EXPECT_EQ(p.resistivity_values[0][k_col], fx::kStations[s - 1]);
            // Columns restart at 1 on each line while cache rows run on: column 2 of the second
            // line is row 2 + 4 = 6.
            EXPECT_EQ(p.station_ids[k_col], station_cache.station_ids[k_col + 4 * line]);
            EXPECT_EQ(p.static_shift[k_col], 1.0f);
            for (int k = 0; k < 12; ++k) {
                const auto f = static_cast<size_t>(position_of(k));
                expect_curve(p.resistivity_values[f][k_col], fx::resistivity(line, s, k));
                expect_curve(p.phase_values[f][k_col], fx::phase(line, s, k));
                // Five markers, 3 to 7, repeat over the frequencies: position 1 gets 3, position 5
                // gets 7, position 6 gets 3 again. Starting at 3 keeps clear of 2, the marker of a
                // masked point.
                EXPECT_EQ(p.resistivity_symbols[f][k_col], (position_of(k) - 1) % 5 + 3);
                EXPECT_EQ(p.mask[1][f][k_col], 1);
            }
        }
        // 100N: phases from 80 (station 100, highest frequency) down to 22;
        // 200N holds the negative phase.
        EXPECT_FLOAT_EQ(p.phase_max, 80.0f);
        EXPECT_FLOAT_EQ(p.phase_min, line == 0 ? 22.0f : -10.0f);
        const GraphLimits phase = profile_phase_limits(p, 100.0f);
        // Half a dipole length, 50, is added beyond the first station at 100 and the last at 400.
        EXPECT_FLOAT_EQ(phase.x.min, 50.0f);
        EXPECT_FLOAT_EQ(phase.x.max, 450.0f);
        // A negative minimum has to be scaled by 1.1 to move outwards: -10 x 1.1 - 2 = -13, where
        // 0.9 would give only -11. The upper limit is 80 x 1.1 + 2 = 90.
        EXPECT_FLOAT_EQ(phase.y.min, line == 0 ? 22.0f * 0.9f - 2 : -13.0f);
        EXPECT_FLOAT_EQ(phase.y.max, 90.0f);
    }
}

TEST_F(FixtureSurvey, StationGraphsMergedAndOneAveragePerSampleRate) {
    load();
    current_selection.station_row = 1;
    const StationDataResult r = generate_station_data("100N", 100.0, 0, "ExHy", 100.0f, {});
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_EQ(r.sample_rates, (std::vector<float>{32.0f, 1024.0f}));
    const StationGraphData& g = station_graph_data;
    // Slot 1 is the merged record and slots 2 and 3 the averages. Seven points at each rate
    // against twelve merged ones means that two frequencies occur at both rates.
    ASSERT_EQ(g.slot_count, 3);
    EXPECT_EQ(g.computed_average_count, 2);
    EXPECT_EQ(g.imported_average_count, 0);
    EXPECT_EQ(g.further_merged_count, 0);
    EXPECT_EQ(g.max_frequency_count, 12);
    EXPECT_EQ(g.point_count[1], 12);
    EXPECT_EQ(g.point_count[2], 7);
    EXPECT_EQ(g.point_count[3], 7);
    EXPECT_EQ(g.sample_rate[2], 32.0f);
    EXPECT_EQ(g.sample_rate[3], 1024.0f);
    EXPECT_EQ(g.static_shift[1], 1.0f);
    // Slot 2 (32 Hz) runs over the seven lowest frequencies, ascending.
    EXPECT_FLOAT_EQ(g.resistivity_graph[2][1], 0.5623f);
    EXPECT_FLOAT_EQ(g.resistivity_graph[2][7], 17.78f);
    // A series shorter than the longest one is filled up with missing.
    EXPECT_EQ(g.resistivity_graph[2][8], missing);
    expect_curve(g.resistivity_grid[1][12], fx::resistivity(0, 1, 0));
    EXPECT_EQ(g.master_index[1][12], 12);
    EXPECT_EQ(g.resistivity_symbols[2][1], 1);

    const auto styles = station_series_styles(g, 1);
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0].colour, 0);
    EXPECT_EQ(styles[0].style, 3);
    EXPECT_EQ(styles[1].colour, base::colour_for_index(1));
    EXPECT_EQ(styles[2].colour, base::colour_for_index(2));
    EXPECT_EQ(styles[2].style, 2);

    const GraphLimits res = station_resistivity_limits(g, profile_data, false);
    EXPECT_FLOAT_EQ(res.x.min, 0.5623f * 0.9f);
    EXPECT_FLOAT_EQ(res.x.max, 316.2f * 1.1f + 1);
    // Resistivity rises towards the low frequencies here, so the minimum comes from the highest
    // frequency (k 0) and the maximum from the lowest (k 11).
    EXPECT_NEAR(res.y.min, fx::resistivity(0, 1, 0) * 0.8, 1e-3);
    EXPECT_NEAR(res.y.max, fx::resistivity(0, 1, 11) * 1.2 + 1, 1e-3);
}

TEST_F(FixtureSurvey, NeighboursOnTheLineInsteadOfTheAverages) {
    load();
    current_selection.station_row = 1;
    MultiStationSettings both;
    both.on = true;
    both.side = 0;
    generate_station_data("100N", 100.0, 0, "ExHy", 100.0f, both);
    const StationGraphData& g = station_graph_data;
    // Two on either side of the line's first station: the window 1..5
    // moves up, then stops at the line's last row.
    ASSERT_EQ(g.neighbour_count, 3);
    // Row 1 is the station itself and is left out, which leaves 2, 3 and 4; entry 0 is unused
    // because neighbours count from 1.
    EXPECT_EQ(g.neighbour_rows, (std::vector<int>{0, 2, 3, 4}));
    ASSERT_EQ(g.slot_count, 4);
    EXPECT_EQ(g.computed_average_count, 0);
    // A neighbour's points carry its slot number negated instead of a marker.
    EXPECT_EQ(g.resistivity_symbols[2][1], -2);
    EXPECT_EQ(g.resistivity_symbols[4][1], -4);
    // Slot 3 shows the second neighbour, row 3, so its values must be those of the line's third
    // station.
    expect_curve(g.resistivity_grid[2 * 3 - 1][12], fx::resistivity(0, 3, 0));
}

TEST_F(FixtureSurvey, RepeatsInEventOrderWithTheSwitchedOffOne) {
    load();
    EXPECT_TRUE(retrieve_repeat_data("100N", 200.0, 0, 32.0f, "ExHy", 100.0f).isEmpty());
    RepeatGraphData& r = repeat_graph_data;
    ASSERT_EQ(r.repeat_count, 3);
    ASSERT_EQ(r.slot_count, 4);
    EXPECT_EQ(r.max_frequency_count, 7);
    // By slot, entry 0 unused: the average, then the three repeats. The average is 1.0 = (0.95 +
    // 1.05) / 2 because the repeat at 1.3 is switched off; counted in, it would raise the mean to
    // 1.1.
    const double scale[5] = {0, 1.0, 0.95, 1.3, 1.05};
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        const auto slot = static_cast<size_t>(s);
        EXPECT_EQ(r.use_reading[slot], s != 3);
        // Point 1 is the lowest frequency (k 11).
        expect_curve(r.resistivity_grid[2 * slot - 1][1], fx::resistivity(0, 2, 11) * scale[s]);
        EXPECT_EQ(r.master_index[slot][1], 1);
    }
    const auto styles = repeat_series_styles(r);
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_EQ(styles[0].group, 1);
    EXPECT_EQ(styles[0].style, 3);
    EXPECT_EQ(styles[3].group, 4);
    EXPECT_EQ(styles[3].colour, base::colour_for_index(3));

    // Hidden: the switched-off repeat shows nothing, the others all points.
    fill_repeat_graphs(r, reduction::master_frequencies, true);
    for (int p = 1; p <= 7; ++p) {
        // Rows 5 and 7 are the value rows of slots 3 and 4, by 2 x slot - 1.
        EXPECT_EQ(r.resistivity_graph[5][static_cast<size_t>(p)], missing);
        EXPECT_NE(r.resistivity_graph[7][static_cast<size_t>(p)], missing);
    }
}

TEST_F(FixtureSurvey, FixedScaleTakesTheLinesPhaseRange) {
    load();
    current_selection.line_index = 2;
    // The fixed scale reads the phase range out of profile_data, so the profile of the same line
    // has to be generated before the limits are asked for.
    generate_profile_data("200N", 0, "ExHy", 100.0f);
    retrieve_repeat_data("200N", 300.0, 0, 32.0f, "ExHy", 100.0f);
    // The line's phases run from -10 to 80.
    const GraphLimits fixed = repeat_phase_limits(repeat_graph_data, profile_data, true);
    // The repeat graphs widen by 1.05 where the profile uses 1.1: -10 x 1.05 - 2 = -12.5 and 80 x
    // 1.05 + 2 = 86.
    EXPECT_FLOAT_EQ(fixed.y.min, -12.5f);
    EXPECT_FLOAT_EQ(fixed.y.max, 86.0f);
    // The repeats' own: -10 to 80 - 5 x 5 - 2 = 53 at 32 Hz.
    const GraphLimits own = repeat_phase_limits(repeat_graph_data, profile_data, false);
    // Both ranges start at -10, so only the upper limit tells the two scales apart.
    EXPECT_FLOAT_EQ(own.y.min, -12.5f);
    EXPECT_FLOAT_EQ(own.y.max, 53.0f * 1.05f + 2);
}

TEST_F(FixtureSurvey, RepeatsAsReadingsToEdit) {
    load();
    retrieve_repeat_data("100N", 200.0, 0, 32.0f, "ExHy", 100.0f);
    RepeatGraphData& r = repeat_graph_data;
    std::vector<EditedReading> repeats = readings_to_edit(r, true);
    ASSERT_EQ(repeats.size(), 3u);
    for (int rep = 1; rep <= 3; ++rep) {
        SCOPED_TRACE(rep);
        const EditedReading& e = repeats[static_cast<size_t>(rep - 1)];
        // Slot 1 belongs to the average, so repeat 1 sits in slot 2.
        const auto slot = static_cast<size_t>(rep + 1);
        EXPECT_EQ(e.slot, rep + 1);
        EXPECT_EQ(e.record_id, r.record_id[slot]);
        EXPECT_EQ(e.use_reading, rep != 2);
        ASSERT_EQ(e.count(), 7);
        // An edited reading counts its points from 0 and the grids from 1: entry 0 is point 1,
        // entry 6 is point 7.
        EXPECT_EQ(e.frequencies[0], r.resistivity_grid[2 * slot - 2][1]);
        EXPECT_EQ(e.phases[6], r.phase_grid[2 * slot - 1][7]);
        EXPECT_EQ(e.flags[1], std::vector<std::int32_t>(7, 1));
    }
    // The average is edited only when there is no repeat.
    EXPECT_EQ(readings_to_edit(r, false).size(), 3u);

    EditedReading& second = repeats[1];
    // Entry 2 of the resistivity flags and entry 6 of the phase flags come back below as points 3
    // and 7 of slot 3.
    second.flags[1][2] = 0;
    second.flags[2][6] = 0;
    ASSERT_TRUE(store_flags(r, second));
    EXPECT_EQ(r.point_mask[1][3][3], 0);
    EXPECT_EQ(r.resistivity_symbols[3][3], 2);
    EXPECT_EQ(r.phase_symbols[3][7], 2);
    EXPECT_EQ(r.phase_symbols[3][6], 1);
    // A reading that no longer fits its slot is refused.
    second.flags[1][2] = 1;
    second.record_id += 1;
    EXPECT_FALSE(store_flags(r, second));
    EXPECT_EQ(r.point_mask[1][3][3], 0);
}

TEST_F(FixtureSurvey, RepeatsKeepTheirSlotsWithoutAnAverage) {
    load();
    // Every repeat switched off: there is no average to compute.
    survey_db::survey_database.exec(
        "UPDATE ReadingsDataTable SET UseReading = 0 WHERE LineNumber = '100N' AND Station = 200 "
        "AND SampleRate = 32 AND ReductionType = 0;"
        "DELETE FROM ReadingsDataTable WHERE LineNumber = '100N' AND Station = 200 AND "
        "SampleRate = 32 AND ReductionType = 1");
    retrieve_repeat_data("100N", 200.0, 0, 32.0f, "ExHy", 100.0f);
    const RepeatGraphData& r = repeat_graph_data;
    ASSERT_EQ(r.repeat_count, 3);
    ASSERT_EQ(r.slot_count, 4);
    // Slot 1 stays reserved, with record 0 and no points, so that the repeats keep slots 2 to 4
    // and the slot arithmetic elsewhere holds.
    EXPECT_EQ(r.record_id[1], 0);
    EXPECT_EQ(slot_point_count(r, 1), 0);
    for (int s = 2; s <= 4; ++s) {
        EXPECT_GT(r.record_id[static_cast<size_t>(s)], 0) << s;
        EXPECT_EQ(slot_point_count(r, s), 7) << s;
    }
    // Switched-off repeats are still handed out for editing.
    EXPECT_EQ(readings_to_edit(r, true).size(), 3u);
}

}  // namespace
