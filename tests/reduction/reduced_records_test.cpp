// Reduced records in a survey file: averaging, merging, look-up and the
// recalculation of a whole survey.
#include "reduction/reduced_records.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "reduction/reduction_math.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"
#include "test_env.h"

using namespace reduction;
using reduction_test::RawReading;
using survey_db::ReadingRow;
using survey_db::ReadingValues;

namespace {

// The failures the routines returned, as the window shows them.
QStringList failures;

// A returned record into the outputs the tests look at.
void take(const ReducedRecord& rec, int& id, ReadingValues& v, bool& use_reading,
          bool& use_resistivity, bool& use_phase, float& res_offset, float& phase_offset) {
    if (!rec.failure.isEmpty()) failures << rec.failure;
    id = rec.record_id;
    v = rec.values;
    use_reading = rec.use_reading;
    use_resistivity = rec.use_resistivity;
    use_phase = rec.use_phase;
    res_offset = rec.res_offset;
    phase_offset = rec.phase_offset;
}

class ReducedRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        failures.clear();
        reset_reduction_state();
        reduction_test::open_new_survey(QStringLiteral("reduced.mdb"));
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        reset_reduction_state();
    }

    // A reading of the given frequencies, resistivity and phase per
    // frequency, every other field 1.
    static RawReading raw(double station, float rate, int event, std::vector<float> f,
                          std::vector<float> res, std::vector<float> phase) {
        RawReading r;
        r.station = station;
        r.sample_rate = rate;
        r.event = event;
        r.values.resize(static_cast<int>(f.size()));
        for (int i = 0; i < r.values.count; ++i) {
            r.values.frequency(i) = f[i];
            for (int k = 1; k <= 20; ++k) r.values.value(i, k) = 1.0f;
            r.values.value(i, 1) = res[i];
            r.values.value(i, 2) = phase[i];
            r.values.flag(i, 1) = r.values.flag(i, 2) = 1;
        }
        return r;
    }

    static ReadingRow row(int id) {
        ReadingRow r;
        EXPECT_TRUE(survey_db::read_reading_row(id, r)) << "row " << id;
        return r;
    }

    struct Got {
        int id = 0, file_id = 0;
        ReadingValues values;
        bool use_reading = false, use_res = false, use_phase = false;
        float res_offset = 0, phase_offset = 0;
    };
    static Got get(int type, int fallback, double station, float rate) {
        Got g;
        const ReducedRecord rec =
            get_reduced_data(type, fallback, {"1000N", station, 0, rate, "ExHy", 50.0f});
        take(rec, g.id, g.values, g.use_reading, g.use_res, g.use_phase, g.res_offset,
             g.phase_offset);
        g.file_id = rec.file_id;
        return g;
    }
    static void set_use_reading(int id, bool on) {
        auto u = survey_db::survey_database.prepare(
            "UPDATE ReadingsDataTable SET UseReading = ? WHERE ID = ?");
        u.bind_all(on, id);
        u.run();
    }
};

// Relative tolerance of a stored single against a double computed
// elsewhere: 2e-6 (a few single-precision roundings) plus 1e-6 absolute for
// values near zero.
::testing::AssertionResult near_single(float got, double want) {
    if (got == static_cast<float>(want)) return ::testing::AssertionSuccess();
    if (!is_present(got) || want <= -1e31)
        return ::testing::AssertionFailure() << got << " vs " << want;
    if (std::fabs(got - want) <= 2e-6 * std::fabs(want) + 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << want;
}

// The fixture survey in tests/data/reduction: readings, user edits and
// expected records from make_expected.py (an independent calculation in
// Python's statistics module, see the script's notes).
void store_fixture_readings() {
    for (const RawReading& r : reduction_test::fixture_readings()) reduction_test::store_raw(r);
}

// The user's edits on the averaged records.
void apply_fixture_edits() {
    QFile edits(testenv::data_path("reduction/fixture_edits.csv"));
    ASSERT_TRUE(edits.open(QIODevice::ReadOnly));
    edits.readLine();
    while (!edits.atEnd()) {
        const QList<QByteArray> c = edits.readLine().trimmed().split(',');
        if (c.size() < 5) continue;
        ReadingRow r;
        ASSERT_TRUE(survey_db::read_reading_row(
            reduction_test::row_id(-1, 1, c[0].toDouble(), c[1].toFloat()), r));
        if (c[3] == "ResOffset") r.ResOffset = c[4].toFloat();
        if (c[3] == "PhaseOffset") r.PhaseOffset = c[4].toFloat();
        if (c[3] == "ResMask")
            for (int i = 0; i < r.values.count; ++i)
                if (r.values.frequency(i) == c[2].toFloat()) r.values.flag(i, 1) = c[4].toInt();
        survey_db::update_reading_row(r);
    }
}

// Every stored reduced record against the expected records.
void expect_fixture_records() {
    QFile expected(testenv::data_path("reduction/fixture_expected.csv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    expected.readLine();
    std::map<int, int> seen;  // record ID -> frequencies checked
    while (!expected.atEnd()) {
        const QList<QByteArray> c = expected.readLine().trimmed().split(',');
        if (c.size() < 31) continue;
        const int id = reduction_test::row_id(-1, c[0].toInt(), c[1].toDouble(), c[2].toFloat());
        ASSERT_GT(id, 0) << c.join(',').toStdString();
        ReadingRow r;
        ASSERT_TRUE(survey_db::read_reading_row(id, r));
        const int i = seen[id]++;
        const std::string where = c.mid(0, 3).join(',').toStdString() + " f=" + c[8].toStdString();
        ASSERT_LT(i, r.values.count) << where;
        EXPECT_EQ(r.UseReading, c[3] == "1") << where;
        EXPECT_EQ(r.UseResistivity, c[4] == "1") << where;
        EXPECT_EQ(r.UsePhase, c[5] == "1") << where;
        EXPECT_EQ(r.ResOffset, c[6].toFloat()) << where;
        EXPECT_EQ(r.PhaseOffset, c[7].toFloat()) << where;
        EXPECT_EQ(r.values.frequency(i), c[8].toFloat()) << where;
        for (int k = 1; k <= 20; ++k)
            EXPECT_TRUE(near_single(r.values.value(i, k), c[8 + k].toDouble()))
                << where << " field " << k;
        EXPECT_EQ(r.values.flag(i, 1), c[29].toInt()) << where;
        EXPECT_EQ(r.values.flag(i, 2), c[30].toInt()) << where;
        EXPECT_EQ(r.FileID, -1);
        EXPECT_EQ(r.EventNumber, 0);
        EXPECT_EQ(r.MergeFrequency, c[0] == "1" ? -1.0f : 0.0f);
    }
    EXPECT_EQ(seen.size(), 9u);
    for (auto [id, n] : seen) {
        ReadingRow r;
        ASSERT_TRUE(survey_db::read_reading_row(id, r));
        EXPECT_EQ(r.values.count, n) << "record " << id;
    }
}

}  // namespace

TEST_F(ReducedRecords, FixtureSurveyMatchesIndependentlyComputedRecords) {
    store_fixture_readings();
    const RecalculationReport first = recalculate_all();
    EXPECT_FALSE(first.failed) << first.failure.toStdString();
    EXPECT_EQ(first.groups, 6);
    EXPECT_EQ(first.averaged, 6);
    EXPECT_EQ(first.stations, 3);
    EXPECT_EQ(first.merged, 3);

    apply_fixture_edits();
    EXPECT_FALSE(recalculate_all().failed);
    expect_fixture_records();

    // Recalculating again changes nothing, byte for byte.
    const auto before = reduction_test::table_snapshot();
    EXPECT_FALSE(recalculate_all().failed);
    EXPECT_EQ(reduction_test::table_snapshot(), before);
}

// A repeat whose NumFrequencies disagrees with its blobs, in either
// direction, is left out of the average and named with the others of its
// failure; the records are those of the fixture without it.
TEST_F(ReducedRecords, DamagedRepeatsAreLeftOutAndNamed) {
    const QString smaller = QStringLiteral(
        "An error occurred while calculating the average data: the frequency count is smaller "
        "than the stored values hold, left out");
    const QString larger = QStringLiteral(
        "An error occurred while calculating the average data: the frequency count is larger "
        "than the stored values hold, left out");
    const struct {
        int count;  // stored for a reading of 4 frequencies
        QString failure;
    } cases[] = {{0, smaller}, {-1, smaller}, {2, smaller}, {5, larger}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        reset_reduction_state();
        reduction_test::open_new_survey(QStringLiteral("damaged.mdb"));
        store_fixture_readings();
        // A further repeat of two groups, far from the others; then damaged.
        std::vector<int> damaged;
        for (const auto& [station, rate] : {std::pair{300.0, 32.0f}, std::pair{100.0, 1024.0f}}) {
            RawReading r;
            for (const RawReading& f : reduction_test::fixture_readings())
                if (f.station == station && f.sample_rate == rate) r = f;
            ASSERT_GE(r.values.count, 4);
            r.event = 9;
            r.values.resize(4);
            for (int i = 0; i < 4; ++i)
                for (int k = 1; k <= 20; ++k) r.values.value(i, k) = 5000.0f;
            damaged.push_back(reduction_test::store_raw(r));
        }
        for (int id : damaged) {
            auto u = survey_db::survey_database.prepare(
                "UPDATE ReadingsDataTable SET NumFrequencies = ? WHERE ID = ?");
            u.bind_all(c.count, id);
            u.run();
        }

        const RecalculationReport report = recalculate_all();
        EXPECT_FALSE(report.failed) << report.failure.toStdString();
        EXPECT_TRUE(report.messages.isEmpty()) << report.messages.join('\n').toStdString();
        EXPECT_EQ(report.averaged, 6);
        EXPECT_EQ(
            report.left_out.texts(),
            QStringList{c.failure + QStringLiteral(" (2 readings): line 1000N, station 300, ExHy, "
                                                   "event 9 at 32 Hz (reading %1); line 1000N, "
                                                   "station 100, ExHy, event 9 at 1024 Hz "
                                                   "(reading %2)")
                                        .arg(damaged[0])
                                        .arg(damaged[1])});
        apply_fixture_edits();
        recalculate_all();
        expect_fixture_records();
    }
}

TEST_F(ReducedRecords, SwitchingEveryRepeatOffBlanksTheRecordUntilOneIsBack) {
    const int a1 = reduction_test::store_raw(raw(100, 32, 1, {1, 2}, {10, 20}, {40, 41}));
    const int a2 = reduction_test::store_raw(raw(100, 32, 2, {1, 2}, {30, 40}, {42, 43}));
    const int b1 = reduction_test::store_raw(raw(100, 1024, 1, {2, 8}, {60, 70}, {50, 51}));
    ASSERT_FALSE(recalculate_all().failed);
    const int avg32 = reduction_test::row_id(-1, 1, 100, 32);
    const int merged = reduction_test::row_id(-1, 2, 100, 0);
    ASSERT_GT(avg32, 0);
    ASSERT_GT(merged, 0);
    EXPECT_EQ(row(merged).values.count, 3);
    // By hand: the 32 average at 2 Hz is (20 + 40) / 2 = 30; merged with
    // 1024's 60 it is (30 + 60) / 2 = 45.
    EXPECT_FLOAT_EQ(row(merged).values.value(1, 1), 45.0f);

    set_use_reading(a1, false);
    set_use_reading(a2, false);
    int id = 0;
    ReadingValues v;
    bool ur = true, ures, uph;
    float ro, po;
    take(calculate_average_data({"1000N", 100, 0, 32, "ExHy", 50}), id, v, ur, ures, uph, ro, po);
    EXPECT_EQ(id, avg32);
    EXPECT_FALSE(ur);
    const ReadingRow blank = row(avg32);
    EXPECT_FALSE(blank.UseReading);
    EXPECT_EQ(blank.values.count, 2);
    EXPECT_TRUE(is_blanked(blank.values));

    // The merge no longer takes the 32 Hz rate: only 1024's frequencies.
    take(calculate_merged_data({"1000N", 100, 0, 0.0f, "ExHy", 50}), id, v, ur, ures, uph, ro, po);
    EXPECT_EQ(id, merged);
    ASSERT_EQ(v.count, 2);
    EXPECT_FLOAT_EQ(v.value(0, 1), 60.0f);
    EXPECT_EQ(row(merged).values.count, 2);

    // Every input off: the merged record is blanked too.
    set_use_reading(b1, false);
    ASSERT_FALSE(recalculate_all().failed);
    EXPECT_FALSE(row(merged).UseReading);
    EXPECT_TRUE(is_blanked(row(merged).values));

    // One repeat back on: average and merge show values again.
    set_use_reading(a2, true);
    ASSERT_FALSE(recalculate_all().failed);
    EXPECT_TRUE(row(avg32).UseReading);
    EXPECT_FLOAT_EQ(row(avg32).values.value(0, 1), 30.0f);
    EXPECT_TRUE(row(merged).UseReading);
    EXPECT_FLOAT_EQ(row(merged).values.value(0, 1), 30.0f);
}

TEST_F(ReducedRecords, UserMaskAndOffsetsFollowTheirFrequencies) {
    reduction_test::store_raw(raw(100, 32, 1, {2, 4, 8}, {10, 20, 30}, {40, 41, 42}));
    ASSERT_FALSE(recalculate_all().failed);
    const int avg = reduction_test::row_id(-1, 1, 100, 32);
    ReadingRow r = row(avg);
    r.values.flag(1, 1) = 0;  // 4 Hz resistivity masked by the user
    r.values.flag(2, 2) = 0;  // 8 Hz phase masked
    r.ResOffset = 1.5f;
    r.PhaseOffset = -3.0f;
    r.UsePhase = false;
    survey_db::update_reading_row(r);

    // A new repeat brings a lower frequency: every position moves up by one.
    reduction_test::store_raw(raw(100, 32, 2, {1, 2, 4, 8}, {5, 10, 20, 30}, {40, 40, 41, 42}));
    ASSERT_FALSE(recalculate_all().failed);
    r = row(avg);
    ASSERT_EQ(r.values.count, 4);
    EXPECT_EQ(r.values.mask, (std::vector<int32_t>{1, 1, 1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(r.ResOffset, 1.5f);
    EXPECT_EQ(r.PhaseOffset, -3.0f);
    EXPECT_FALSE(r.UsePhase);
    EXPECT_TRUE(r.UseReading);
    // The merge takes the offsets and the mask: 2 Hz resistivity 10 x 1.5,
    // 4 Hz masked, phases switched off altogether.
    const ReadingRow m = row(reduction_test::row_id(-1, 2, 100, 0));
    EXPECT_FLOAT_EQ(m.values.value(1, 1), 15.0f);
    EXPECT_EQ(m.values.value(2, 1), missing);
    EXPECT_EQ(m.values.value(0, 2), missing);
}

TEST_F(ReducedRecords, LookUpComputesFallsBackAndCorrectsOffsets) {
    // 32: raw repeats; 1024: only an imported averaged record.
    reduction_test::store_raw(raw(100, 32, 1, {1, 2}, {10, 20}, {40, 41}));
    RawReading imported = raw(100, 1024, 1, {8, 16}, {70, 80}, {50, 51});
    imported.reduction_type = 1;
    const int imported_id = reduction_test::store_raw(imported);
    auto u = survey_db::survey_database.prepare(
        "UPDATE ReadingsDataTable SET ResOffset = 0, PhaseOffset = -2 WHERE ID = ?");
    u.bind_all(imported_id);
    u.run();

    Got g = get(1, 1, 100, 32);  // computed on demand
    EXPECT_GT(g.id, 0);
    EXPECT_EQ(g.file_id, -1);
    EXPECT_FLOAT_EQ(g.values.value(1, 1), 20.0f);

    g = get(1, 1, 100, 1024);  // nothing to compute: the imported record
    EXPECT_EQ(g.id, imported_id);
    EXPECT_GT(g.file_id, 0);
    EXPECT_EQ(g.res_offset, 1.0f);  // stored 0 counts as 1
    EXPECT_EQ(g.phase_offset, -2.0f);
    EXPECT_EQ(get(1, 0, 100, 1024).id, 0);

    g = get(2, 1, 100, 0);  // the merge, computed from both
    EXPECT_EQ(g.file_id, -1);
    EXPECT_EQ(g.values.count, 4);
    EXPECT_FLOAT_EQ(g.values.value(3, 2), 49.0f);  // 51 + (-2)

    // A stored record is returned as it is, even when its inputs changed.
    reduction_test::store_raw(raw(100, 32, 2, {1, 2}, {30, 40}, {40, 41}));
    EXPECT_FLOAT_EQ(get(1, 1, 100, 32).values.value(0, 1), 10.0f);

    // A station that is not stored gives nothing.
    g = get(1, 1, 999, 32);
    EXPECT_EQ(g.id, 0);
    EXPECT_EQ(g.file_id, 0);
}

TEST_F(ReducedRecords, RecalculationMergesWithoutRawReadingsAndReportsProgress) {
    RawReading a = raw(200, 32, 1, {1, 2}, {10, 20}, {40, 41});
    RawReading b = raw(200, 1024, 1, {2, 8}, {30, 70}, {50, 51});
    a.reduction_type = b.reduction_type = 1;
    reduction_test::store_raw(a);
    reduction_test::store_raw(b);
    std::vector<std::pair<int, int>> steps;
    const RecalculationReport rep =
        recalculate_all([&](int done, int total) { steps.emplace_back(done, total); });
    EXPECT_FALSE(rep.failed);
    EXPECT_EQ(rep.groups, 0);
    EXPECT_EQ(rep.merged, 1);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(1, 1));
    const int merged = reduction_test::row_id(-1, 2, 200, 0);
    ASSERT_GT(merged, 0);
    EXPECT_FLOAT_EQ(row(merged).values.value(1, 1), 25.0f);  // 2 Hz: (20 + 30) / 2
}

TEST_F(ReducedRecords, EmptyOrOffFirstEventAndOwnReferenceTypeList) {
    // Reference type 1 group; the main window shows type 0, whose list
    // lacks 10 Hz: the average still covers both frequencies.
    reduction_test::store_raw(raw(100, 32, 5, {1}, {1}, {1}));  // type 0: list {1}
    RawReading off = raw(300, 32, 1, {1, 10}, {500, 500}, {5, 5});
    RawReading on = raw(300, 32, 2, {1, 10}, {10, 20}, {30, 40});
    off.reference_type = on.reference_type = 1;
    off.use_reading = false;
    reduction_test::store_raw(off);
    reduction_test::store_raw(on);
    // An event 0 with no frequencies at all, stored as a damaged import
    // would leave it.
    ReadingRow empty;
    empty.FileID = 999;
    empty.StationID = survey_db::current_station_location.StationID;
    empty.LocationID = survey_db::current_station_location.LocationID;
    empty.LineNumber = "1000N";
    empty.Station = 300;
    empty.ReferenceType = 1;
    empty.ReductionType = 0;
    empty.DataType = "ExHy";
    empty.DipoleLength = 50;
    empty.SampleRate = 32;
    survey_db::insert_reading_row(empty);

    int id = 0;
    ReadingValues v;
    bool ur, ures, uph;
    float ro, po;
    take(calculate_average_data({"1000N", 300, 1, 32, "ExHy", 50}), id, v, ur, ures, uph, ro, po);
    ASSERT_GT(id, 0);
    ASSERT_EQ(v.count, 2);
    EXPECT_FLOAT_EQ(v.value(1, 1), 20.0f);
    // master_frequencies was reloaded for the type on screen.
    EXPECT_EQ(master_frequencies.count, 1);

    shown_reference_type = [] { return -1; };
    create_frequency_lists();
    EXPECT_EQ(master_frequencies.count, 0);
    EXPECT_EQ(master_frequencies.frequencies.size(), 1u);  // left as it was
    shown_reference_type = [] { return 1; };
    create_frequency_lists();
    EXPECT_EQ(master_frequencies.frequencies, (std::vector<float>{1, 10}));
    EXPECT_EQ(master_frequencies.use_flags, (std::vector<int32_t>{1, 1}));
}

TEST_F(ReducedRecords, DamagedReadingIsReportedAndTheStoredAverageKept) {
    const int a = reduction_test::store_raw(raw(100, 32, 1, {1, 2}, {10, 20}, {40, 41}));
    ASSERT_FALSE(recalculate_all().failed);
    const int avg = reduction_test::row_id(-1, 1, 100, 32);
    const auto before = reduction_test::table_snapshot();
    // DataBinary cut short of what NumFrequencies needs.
    auto u = survey_db::survey_database.prepare(
        "UPDATE ReadingsDataTable SET DataBinary = ? WHERE ID = ?");
    u.bind_all(QByteArray(100, '\0'), a);
    u.run();
    // Its only repeat left out, the group has nothing to average.
    const ReducedRecord rec = calculate_average_data({"1000N", 100, 0, 32, "ExHy", 50});
    EXPECT_EQ(rec.record_id, 0);
    EXPECT_TRUE(rec.failure.isEmpty());
    EXPECT_EQ(rec.left_out.texts(),
              QStringList{QStringLiteral("An error occurred while calculating the average data: "
                                         "the frequency count is larger than the stored values "
                                         "hold, left out: line 1000N, station 100, ExHy, event 1 "
                                         "at 32 Hz (reading %1)")
                              .arg(a)});
    EXPECT_EQ(row(avg).values.count, 2);
    EXPECT_EQ(reduction_test::table_snapshot()[avg - 1], before[avg - 1]);
}

// Raw readings gone from a survey (their files imported again elsewhere)
// take the computed records made of them along on Recalculate: station 200
// keeps nothing; station 100 keeps its imported 1024 Hz average and so a
// merge, now of that average alone; station 300, whose only repeat has been
// switched off since, keeps its records; imported records stay as they were.
TEST_F(ReducedRecords, RecalculationRemovesComputedRecordsLeftWithoutInputs) {
    reduction_test::store_raw(raw(100, 32, 1, {1, 2}, {10, 20}, {40, 41}));
    RawReading imported = raw(100, 1024, 1, {8, 16}, {70, 80}, {50, 51});
    imported.reduction_type = 1;
    reduction_test::store_raw(imported);
    reduction_test::store_raw(raw(200, 32, 1, {1, 2}, {30, 40}, {42, 43}));
    const int off = reduction_test::store_raw(raw(300, 32, 1, {1, 2}, {50, 60}, {44, 45}));
    const auto imported_rows = [] {
        std::vector<QByteArray> rows;
        auto q = survey_db::survey_database.prepare(
            "SELECT * FROM ReadingsDataTable WHERE FileID > 0 AND ReductionType > 0 ORDER BY ID");
        while (q.step()) {
            QByteArray row;
            for (int c = 0; c < q.column_count(); ++c) row += q.get_blob(c) + '|';
            rows.push_back(row);
        }
        return rows;
    };
    ASSERT_FALSE(recalculate_all().failed);
    for (double station : {100.0, 200.0, 300.0}) {
        ASSERT_GT(reduction_test::row_id(-1, 1, station, 32), 0) << station;
        ASSERT_GT(reduction_test::row_id(-1, 2, station, 0), 0) << station;
    }
    const std::vector<QByteArray> kept = imported_rows();
    ASSERT_EQ(kept.size(), 1u);
    set_use_reading(off, false);

    survey_db::survey_database.exec(
        "DELETE FROM ReadingsDataTable WHERE ReductionType = 0 AND Station IN (100, 200)");
    const RecalculationReport rep = recalculate_all();
    ASSERT_FALSE(rep.failed);
    EXPECT_TRUE(rep.messages.isEmpty()) << rep.messages.join('\n').toStdString();
    struct Case {
        double station;
        float rate;
        int type;
        bool stays;
    };
    const Case cases[] = {
        {100, 32, 1, false}, {100, 0, 2, true},  {200, 32, 1, false},
        {200, 0, 2, false},  {300, 32, 1, true}, {300, 0, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduction_test::row_id(-1, c.type, c.station, c.rate) > 0, c.stays)
            << "station " << c.station << ", reduction type " << c.type;
    EXPECT_EQ(imported_rows(), kept);
    // Station 100's merge is the imported average alone: 8 and 16 Hz.
    const ReadingRow merged = row(reduction_test::row_id(-1, 2, 100, 0));
    ASSERT_EQ(merged.values.count, 2);
    EXPECT_FLOAT_EQ(merged.values.value(0, 1), 70.0f);
    EXPECT_FLOAT_EQ(merged.values.value(1, 1), 80.0f);
}
