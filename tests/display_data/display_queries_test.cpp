// The displays' queries on small surveys stored reading by reading: repeat
// order, keys with quotes and single-precision values, records beyond any
// fixed table, and a failing survey.
#include <gtest/gtest.h>

#include "display_data/profile_data.h"
#include "display_data/recalculation.h"
#include "display_data/repeat_data.h"
#include "display_data/state.h"
#include "display_data/station_data.h"
#include "display_data/survey_lists.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/state.h"

using namespace display_data;
using reduction_test::RawReading;

namespace {

// Runs the queries behind the profile, station and repeat displays against a small survey stored
// in a real database. Each test stores readings, makes averages and merges with reduce_all where
// it needs them, loads the master frequency list and then calls a query. The queries return
// messages and leave their results in global records such as station_graph_data, which the tests
// read directly. Selection, caches and results are global too, so they are reset before and after
// each test. In the result records, slots and points count from 1, and slot s has its
// resistivities in grid column 2s - 1.
class DisplayQueries : public ::testing::Test {
  protected:
    // The old state is cleared before the new survey is opened, so that nothing left by an earlier
    // test is mixed with its records.
    void SetUp() override {
        reduction::reset_reduction_state();
        reset_display_state();
        reduction_test::open_new_survey(QStringLiteral("queries.mdb"));
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
        reset_display_state();
    }

    // Every frequency of the reading gets the same resistivity, so any single point tells which
    // record a slot was filled from. Type 0 is a raw reading, 1 an average and 2 a merged record.
    static RawReading raw(const QString& line, double station, float rate, int event,
                          std::vector<float> f, float rho, int reduction_type = 0) {
        RawReading r;
        r.line = line;
        r.station = station;
        r.sample_rate = rate;
        r.event = event;
        r.reduction_type = reduction_type;
        // Has to come before the loop, which takes its limit from values.count. Frequencies count
        // from 0 here, while the two values of each count from 1.
        r.values.resize(static_cast<int>(f.size()));
        for (int i = 0; i < r.values.count; ++i) {
            r.values.frequency(i) = f[static_cast<size_t>(i)];
            r.values.value(i, 1) = rho;
            r.values.value(i, 2) = 45.0f;
            r.values.flag(i, 1) = r.values.flag(i, 2) = 1;
        }
        return r;
    }
    // The averages and merges an import would have made.
    static void reduce_all() { ASSERT_FALSE(reduction::recalculate_all().failed); }
    // The master list of reference type 0, as the window shows it.
    static void load_master() {
        // The selection and the hook both name type 0, the reference type that the queries below
        // ask for.
        current_selection.reference_type = 0;
        reduction::shown_reference_type = [] { return 0; };
        ASSERT_TRUE(reduction::create_frequency_lists().isEmpty());
    }
};

TEST_F(DisplayQueries, RepeatSlotsFollowTheEventNumber) {
    // Indexed directly by event number, hence room up to 9. The events are stored as 5, 2, 9, so
    // slots in the order of storing would not pass, and each resistivity equals its event number.
    int id_of_event[10] = {};
    for (int event : {5, 2, 9})
        id_of_event[event] =
            reduction_test::store_raw(raw("1000N", 100, 32, event, {1, 10, 100}, float(event)));
    // The averages have not been made at this point; reduce_all is left out so that the repeat
    // query has to compute the missing one.
    load_master();
    EXPECT_TRUE(retrieve_repeat_data("1000N", 100, 0, 32.0f, "ExHy", 50.0f).isEmpty());
    const RepeatGraphData& r = repeat_graph_data;
    ASSERT_EQ(r.repeat_count, 3);
    ASSERT_EQ(r.slot_count, 4);
    // Slot 1 the average (computed now), then events 2, 5, 9.
    EXPECT_GT(r.record_id[1], 0);
    EXPECT_FLOAT_EQ(r.resistivity_grid[1][1], (5.0f + 2.0f + 9.0f) / 3.0f);
    const int order[3] = {2, 5, 9};
    for (int i = 0; i < 3; ++i) {
        // The average holds slot 1, so the repeats begin at slot 2. Their grid columns are 3, 5
        // and 7.
        const auto s = static_cast<size_t>(i) + 2;
        EXPECT_EQ(r.record_id[s], id_of_event[order[i]]);
        EXPECT_FLOAT_EQ(r.resistivity_grid[2 * s - 1][1], float(order[i]));
    }
}

TEST_F(DisplayQueries, AnImportedAverageAloneTakesTheOnlySlot) {
    // Reduction type 1 marks this as an average, and no raw readings stand behind it.
    const int imported =
        reduction_test::store_raw(raw("1000N", 100, 32, 1, {1, 10, 100, 1000}, 7, 1));
    load_master();
    retrieve_repeat_data("1000N", 100, 0, 32.0f, "ExHy", 50.0f);
    // An average is not counted as a repeat, so there are no repeats but one slot in use.
    EXPECT_EQ(repeat_graph_data.repeat_count, 0);
    ASSERT_EQ(repeat_graph_data.slot_count, 1);
    EXPECT_EQ(repeat_graph_data.record_id[1], imported);
    EXPECT_EQ(repeat_graph_data.max_frequency_count, 4);
    // No sample rate: nothing at all.
    retrieve_repeat_data("1000N", 100, 0, 0.0f, "ExHy", 50.0f);
    // The slot filled by the call before has to be gone: a query that finds nothing still empties
    // the record.
    EXPECT_EQ(repeat_graph_data.slot_count, 0);
}

TEST_F(DisplayQueries, KeysAreBoundAsStored) {
    // A line text with a quote, a sample rate and a dipole length that have
    // no short decimal form as single-precision values.
    for (const char* line : {"O'NEIL", "O", "NEIL"}) {
        // As a double, 0.1f is about 0.1000000015, so a query that compares it with the text 0.1
        // would miss the row. The lines O and NEIL are the pieces on either side of the quote and
        // must not be found in place of the full name.
        RawReading r = raw(QString::fromLatin1(line), 100, 0.1f, 1, {1, 10}, 30);
        r.dipole_length = 12.3f;
        reduction_test::store_raw(r);
    }
    reduce_all();
    load_master();
    current_selection.line_index = 1;
    EXPECT_TRUE(generate_profile_data("O'NEIL", 0, "ExHy", 12.3f).isEmpty());
    ASSERT_EQ(profile_data.station_count, 1);
    // The 100 is the station number; the stored resistivity is 30.
    EXPECT_EQ(profile_data.resistivity_values[0][1], 100.0f);

    retrieve_repeat_data("O'NEIL", 100, 0, 0.1f, "ExHy", 12.3f);
    EXPECT_EQ(repeat_graph_data.repeat_count, 1);

    const StationDataResult s = generate_station_data("O'NEIL", 100, 0, "ExHy", 12.3f, {});
    // The rate must come back as the same float, bit for bit, since it serves as a key in later
    // queries.
    EXPECT_EQ(s.sample_rates, std::vector<float>{0.1f});
    EXPECT_EQ(station_graph_data.computed_average_count, 1);
    // One slot for the merged record and one for the average of the single sample rate.
    EXPECT_EQ(station_graph_data.slot_count, 2);
}

TEST_F(DisplayQueries, FurtherMergedRecordsAreNeverCutOrWrittenPast) {
    // Forty imported merged records of one station: the first serves as its
    // merged record, the other 39 follow with markers 3, 4, ...
    for (int event = 1; event <= 40; ++event)
        reduction_test::store_raw(raw("1000N", 100, 0, event, {1, 10}, float(event), 2));
    // No reduction is run, so the forty merged records below are all imported ones.
    load_master();
    // The survey lists are not loaded here, so the cache is filled by hand. Element 0 is a filler,
    // because stations are numbered from 1, and station_row has to point at the station asked for.
    station_cache.station_count = 1;
    station_cache.station_values = {0, 100};
    station_cache.line_texts = {QString(), "1000N"};
    current_selection.station_row = 1;
    const StationDataResult res = generate_station_data("1000N", 100, 0, "ExHy", 50.0f, {});
    EXPECT_TRUE(res.messages.isEmpty());
    const StationGraphData& g = station_graph_data;
    ASSERT_EQ(g.further_merged_count, 39);
    // The record in slot 1 plus the 39 others. None may be dropped, and the tables have to grow
    // with the number found.
    ASSERT_EQ(g.slot_count, 40);
    EXPECT_FLOAT_EQ(g.resistivity_grid[1][1], 1.0f);
    // The marker is the slot number plus one: 3 in slot 2 and 41 in slot 40.
    EXPECT_EQ(g.resistivity_symbols[2][1], 3);
    EXPECT_EQ(g.resistivity_symbols[40][1], 41);
    // Column 79 belongs to slot 40. Resistivity equals the event number, so a 40 there means that
    // the last record was read whole and in order.
    EXPECT_FLOAT_EQ(g.resistivity_grid[2 * 40 - 1][1], 40.0f);
}

TEST_F(DisplayQueries, ANeighboursLongerMergedRecordKeepsAllItsPoints) {
    // Station 100: a merged record of two frequencies. Station 200: an
    // imported merged record of two (found first) and raw readings whose
    // computed merge has five, which is the one shown.
    reduction_test::store_raw(raw("1000N", 100, 0, 1, {1, 10}, 10, 2));
    reduction_test::store_raw(raw("1000N", 200, 0, 1, {1, 10}, 20, 2));
    reduction_test::store_raw(raw("1000N", 200, 32, 1, {0.1f, 1, 10, 100, 1000}, 25));
    // Computes the merge of station 200 from its raw reading. Without it, only the imported record
    // of two frequencies would be there to show.
    reduce_all();
    load_master();
    station_cache.station_count = 2;
    station_cache.station_values = {0, 100, 200};
    station_cache.line_texts = {QString(), "1000N", "1000N"};
    station_cache.line_index_table = {{0, 0, 0}, {0, 1, 1}, {0, 3, 1}, {0, 0, 0}};
    station_cache.line_count = 1;
    current_selection.station_row = 1;
    // With both switches set, station 200 is drawn as a neighbour of the selected station 100.
    MultiStationSettings all;
    all.on = true;
    all.all = true;
    generate_station_data("1000N", 100, 0, "ExHy", 50.0f, all);
    const StationGraphData& g = station_graph_data;
    ASSERT_EQ(g.neighbour_count, 1);
    ASSERT_EQ(g.slot_count, 2);
    // The size follows the longest record shown. Taking it from the selected station, or from the
    // first merged record found, would give 2 and cut three points.
    EXPECT_EQ(g.max_frequency_count, 5);
    EXPECT_EQ(g.point_count[2], 5);
    // Column 3 belongs to slot 2, the neighbour. Its fifth point is 25, so the values come from
    // the computed merge and not from the imported 20.
    EXPECT_FLOAT_EQ(g.resistivity_grid[3][5], 25.0f);
    // The neighbour's marker is negative, unlike the markers from 3 upwards of further merged
    // records at the same station.
    EXPECT_EQ(g.resistivity_symbols[2][5], -2);
}

// A reading whose count disagrees with its blobs gets no slot and is told
// once by its ID; the others are shown as before.
TEST_F(DisplayQueries, DamagedReadingsGetNoSlotAndAreTold) {
    // The resistivities are the squares 1, 4 and 9, so that leaving out event 2 changes the
    // average from 14/3 to 5. With plain 1, 2 and 3 it would be 2 either way.
    int id_of_event[4] = {};
    for (int event : {1, 2, 3})
        id_of_event[event] = reduction_test::store_raw(
            raw("1000N", 100, 32, event, {1, 10, 100}, float(event * event)));
    // A second sample rate gives the station a second average, which can be damaged while the one
    // at 32 Hz stays whole.
    reduction_test::store_raw(raw("1000N", 100, 1024, 1, {100, 1000}, 50));
    // Run before the damage, so the stored 32 Hz average still includes event 2.
    reduce_all();
    load_master();
    const int average_1024 = reduction_test::row_id(-1, 1, 100, 1024);
    // Changes the counts and leaves the blobs as they are: 0 is below the three frequencies stored
    // for event 2, and 7 is above the two of the 1024 Hz average.
    survey_db::survey_database.exec(
        "UPDATE ReadingsDataTable SET NumFrequencies = 0 WHERE ID = " +
        std::to_string(id_of_event[2]) +
        "; UPDATE ReadingsDataTable SET NumFrequencies = 7 WHERE ID = " +
        std::to_string(average_1024));

    EXPECT_EQ(retrieve_repeat_data("1000N", 100, 0, 32.0f, "ExHy", 50.0f),
              QStringList{QStringLiteral("An error occurred while retrieving the repeat data: the "
                                         "frequency count is smaller than the stored values hold, "
                                         "left out: line 1000N, station 100, ExHy, event 2 at 32 "
                                         "Hz (reading %1)")
                              .arg(id_of_event[2])});
    // A reference to the global record, so the checks after the recalculation further down see its
    // new contents.
    const RepeatGraphData& r = repeat_graph_data;
    ASSERT_EQ(r.repeat_count, 2);
    // Event 3 moves up to slot 3, leaving no gap where event 2 would have been.
    EXPECT_EQ(r.record_id[2], id_of_event[1]);
    EXPECT_EQ(r.record_id[3], id_of_event[3]);
    EXPECT_FLOAT_EQ(r.resistivity_grid[5][1], 9.0f);

    station_cache.station_count = 1;
    station_cache.station_values = {0, 100};
    station_cache.line_texts = {QString(), "1000N"};
    current_selection.station_row = 1;
    const StationDataResult s = generate_station_data("1000N", 100, 0, "ExHy", 50.0f, {});
    // The damaged repeat is not mentioned here, since the station display reports the 1024 Hz
    // average and not event 2.
    EXPECT_EQ(s.messages,
              QStringList{QStringLiteral("An error occurred while generating the station data: "
                                         "the frequency count is larger than the stored values "
                                         "hold, left out: line 1000N, station 100, ExHy, average "
                                         "at 1024 Hz (reading %1)")
                              .arg(average_1024)});
    const StationGraphData& g = station_graph_data;
    EXPECT_EQ(g.computed_average_count, 1);
    // The merged record and the 32 Hz average remain; the damaged average takes no slot, and its
    // rate is missing from the list of sample rates too.
    ASSERT_EQ(g.slot_count, 2);
    EXPECT_EQ(g.record_id[2], reduction_test::row_id(-1, 1, 100, 32));
    EXPECT_EQ(s.sample_rates, std::vector<float>{32.0f});

    // The recalculation after an edit of the 32 Hz repeats: the average of
    // events 1 and 3 (it was that of all three), the damaged repeat and the
    // damaged average told.
    EXPECT_FLOAT_EQ(r.resistivity_grid[1][1], 14.0f / 3.0f);
    // recalculate_current_average takes no arguments and works from the selection, so line,
    // station, data type, dipole length and rate all have to be set first.
    current_selection.line_text = "1000N";
    current_selection.station = 100;
    current_selection.data_type = "ExHy";
    current_selection.dipole_length = 50.0f;
    current_selection.sample_rate = 32.0f;
    const RecalculationResult recalculated = recalculate_current_average();
    // The damaged repeat is reported as left out of the average. The message for the 1024 Hz
    // average has no such words, as it is not one of the repeats being averaged.
    EXPECT_EQ(recalculated.messages,
              (QStringList{QStringLiteral("An error occurred while calculating the average data: "
                                          "the frequency count is smaller than the stored values "
                                          "hold, left out: line 1000N, station 100, ExHy, event 2 "
                                          "at 32 Hz (reading %1)")
                               .arg(id_of_event[2]),
                           QStringLiteral("An error occurred while calculating the average data: "
                                          "the frequency count is larger than the stored values "
                                          "hold: line 1000N, station 100, ExHy, average at 1024 "
                                          "Hz (reading %1)")
                               .arg(average_1024)}));
    // (1 + 9) / 2 = 5: the average is made again from the two readable repeats, and the displayed
    // record is refreshed along with it.
    EXPECT_FLOAT_EQ(r.resistivity_grid[1][1], 5.0f);
}

TEST_F(DisplayQueries, AFailingSurveyIsToldOnceAndLeavesEveryRecordEmpty) {
    reduction_test::store_raw(raw("1000N", 100, 32, 1, {1, 10}, 10));
    reduce_all();
    load_master();
    // A first complete load fills the station cache, which gives the failed load at the end
    // something to clear.
    SurveyListsLoad lists = load_survey_lists_data(0);
    ASSERT_TRUE(lists.complete);
    current_selection.reference_type = 0;
    current_selection.station_row = 1;
    // All three displays are filled while the survey still works. The zero counts further down
    // then show that a failure clears the old results, not that there were none.
    ASSERT_TRUE(generate_profile_data("1000N", 0, "ExHy", 50.0f).isEmpty());
    ASSERT_EQ(profile_data.station_count, 1);
    generate_station_data("1000N", 100, 0, "ExHy", 50.0f, {});
    retrieve_repeat_data("1000N", 100, 0, 32.0f, "ExHy", 50.0f);
    ASSERT_GT(station_graph_data.slot_count, 0);
    ASSERT_GT(repeat_graph_data.slot_count, 0);

    // Renaming the table makes the queries on it fail while the database itself stays open.
    survey_db::survey_database.exec("ALTER TABLE ReadingsDataTable RENAME TO Elsewhere");
    // The wording is SQLite's own; each display puts its own introduction in front and reports it
    // once.
    const QString gone = QStringLiteral("no such table: ReadingsDataTable");
    EXPECT_EQ(generate_profile_data("1000N", 0, "ExHy", 50.0f),
              QStringList{"An error occurred while generating the profile data: " + gone});
    EXPECT_EQ(profile_data.station_count, 0);
    const StationDataResult s = generate_station_data("1000N", 100, 0, "ExHy", 50.0f, {});
    EXPECT_EQ(s.messages,
              QStringList{"An error occurred while generating the station data: " + gone});
    EXPECT_EQ(station_graph_data.slot_count, 0);
    // The returned rates are emptied along with the global record, so a caller can't offer rates
    // that belong to no slot.
    EXPECT_TRUE(s.sample_rates.empty());
    EXPECT_EQ(retrieve_repeat_data("1000N", 100, 0, 32.0f, "ExHy", 50.0f),
              QStringList{"An error occurred while retrieving the repeat data: " + gone});
    EXPECT_EQ(repeat_graph_data.slot_count, 0);

    // The list loading reports nothing; it ends where the survey failed.
    lists = load_survey_lists_data(0);
    EXPECT_FALSE(lists.complete);
    // The reference types could still be read, so the load got past them and stopped at the data
    // types. The flags tell a caller how far it came, as there is no message.
    EXPECT_TRUE(lists.reference_types_read);
    EXPECT_FALSE(lists.data_types_read);
    EXPECT_EQ(station_cache.station_count, 0);
}

}  // namespace
