// The rho+ station data file: the rows chosen from a merged record, the phase
// each mode hands over, the file byte for byte, its name, its failures, and
// RHOPLUS reading it back.
#include "output/rhoplus_station_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <limits>
#include <vector>

#include "import/import_run.h"
#include "import/state.h"
#include "output/rhoplus_call.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace {

using testenv::file_bytes;
using testenv::fresh_folder;
using testenv::write_file;

using output::RhoplusDataRow;
using output::RhoplusSettings;
using output::RhoplusStationRows;

constexpr float M = survey_db::missing_value;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const QString kExHy = QStringLiteral("ExHy");

// One frequency of a record: fields 1-4 (resistivity, phase, their errors),
// fields 5-8 the same values, and the two mask flags.
struct Freq {
    float f, rho, phase, rho_err, phase_err;
    int mask_rho = 1, mask_phase = 1;
};

survey_db::ReadingValues record_of(const std::vector<Freq>& freqs) {
    survey_db::ReadingValues r;
    r.resize(static_cast<int>(freqs.size()));
    for (int i = 0; i < r.count; ++i) {
        const Freq& q = freqs[static_cast<size_t>(i)];
        r.frequency(i) = q.f;
        const float v[4] = {q.rho, q.phase, q.rho_err, q.phase_err};
        for (int k = 0; k < 4; ++k) r.value(i, k + 1) = r.value(i, k + 5) = v[k];
        r.flag(i, 1) = q.mask_rho;
        r.flag(i, 2) = q.mask_phase;
    }
    return r;
}

// Every frequency of the record in use, except those listed as off.
reduction::MasterFrequencyList master_of(const survey_db::ReadingValues& r,
                                         const std::vector<float>& off = {}) {
    reduction::MasterFrequencyList m;
    m.count = r.count;
    for (int i = 0; i < r.count; ++i) {
        m.frequencies.push_back(r.frequency(i));
        const bool is_off = std::find(off.begin(), off.end(), r.frequency(i)) != off.end();
        m.use_flags.push_back(is_off ? 0 : 1);
    }
    return m;
}

// The fixture station of tests/data/rhoplus/tmd_12.dat: a 100 ohm-m, 45
// degree half-space, scale 2 and static-shift factor 1.5 (factor 3); at 1 Hz
// a used resistivity of 0.0001 (floored to 0.001), at 10 Hz a negative
// phase, at 100 Hz no phase at all, 300 Hz switched off in the master list,
// 1000 Hz masked in both, and 100000 Hz too wide for its field.
struct Fixture {
    survey_db::ReadingValues record = record_of({
        {0.1f, 100, 45, 3, 1},
        {1, 0.0001f, 45, 0.00001f, 1},
        {10, 100, -5, 3, 1},
        {100, 100, M, 3, M},
        {300, 100, 45, 3, 1},
        {1000, 100, 45, 3, 1, 0, 0},
        {10000, 100, 45, 3, 1},
        {100000, 100, 45, 3, 1},
    });
    reduction::MasterFrequencyList master = master_of(record, {300});
    RhoplusSettings settings = [] {
        RhoplusSettings s;
        s.resistivity_scale = 2;
        return s;
    }();
    RhoplusStationRows rows() const {
        return output::rhoplus_station_rows(record, kExHy, true, true, true, 1.5f, master,
                                            settings);
    }
};

TEST(RhoplusStationFile, FixtureStationMatchesTheGoldenFile) {
    const Fixture fx;
    const RhoplusStationRows rows = fx.rows();
    ASSERT_TRUE(rows.error.isEmpty());
    EXPECT_EQ(rows.row_of_frequency, (std::vector<std::int32_t>{1, 2, 3, 4, 0, 0, 5, 6}));
    EXPECT_EQ(rows.master_position, (std::vector<std::int32_t>{0, 1, 2, 3, 6, 7}));
    // The floored resistivity is held as 0.001 in the row handed to RHOPLUS.
    EXPECT_EQ(rows.rows[1].resistivity, 0.001f);
    EXPECT_EQ(rows.rows[1].resistivity_error, 0.1f);

    const QString folder = fresh_folder() + '/';
    const QString base = output::rhoplus_base_name(QStringLiteral("tmd"), 12.4);
    const auto report = output::write_rhoplus_station_rows(folder, base, 1, rows);
    ASSERT_EQ(report.status, 0) << report.error.toStdString();
    ASSERT_TRUE(report.written);
    EXPECT_EQ(report.path, folder + QStringLiteral("tmd_12.dat"));
    EXPECT_EQ(file_bytes(report.path), file_bytes(testenv::data_path("rhoplus/tmd_12.dat")));
}

TEST(RhoplusStationFile, RhoplusReadsTheFileAndFitsIt) {
    // RHOPLUS told to read "<folder>tmd_12.dat" (source 1) takes the rows of
    // the golden file, fits them and hands them back with the model; they
    // are the rows held in memory to the file's two decimals, and the fit
    // is the one of the rows handed over directly (source 0).
    const Fixture fx;
    const RhoplusStationRows expected = fx.rows();
    const QString folder = fresh_folder() + '/';
    ASSERT_TRUE(QFile::copy(testenv::data_path("rhoplus/tmd_12.dat"), folder + "tmd_12.dat"));

    int source = 1, count = int(expected.rows.size()), surface = 1, extra = 0, flag = -1;
    float model[128]{};
    float target = 0, achieved = 0;
    std::vector<RhoplusDataRow> from_file(expected.rows.size());
    auto call =
        output::call_RHOPLUS(folder, QStringLiteral("tmd_12"), source, count, from_file.data(),
                             surface, extra, model, target, achieved, flag);
    ASSERT_TRUE(call) << call.error.toStdString();
    ASSERT_EQ(flag, 0);
    EXPECT_TRUE(QFile::exists(folder + "tmd_12.out"));

    std::vector<RhoplusDataRow> direct = expected.rows;
    int source0 = 0, flag0 = -1;
    float target0 = 0, achieved0 = 0;
    call = output::call_RHOPLUS(folder, QStringLiteral("tmd_12"), source0, count, direct.data(),
                                surface, extra, model, target0, achieved0, flag0);
    ASSERT_TRUE(call);
    ASSERT_EQ(flag0, 0);
    EXPECT_NEAR(target, target0, 1e-4);
    EXPECT_NEAR(achieved, achieved0, 1e-3 * std::max(1.0f, achieved0));
    // 6 resistivities and 4 phases used: the target is the chi-squared 95 %
    // point for 10 data, 18.307 (A&S Table 26.8); a half-space fits within
    // its errors (the floored 0.001 carries an error of 100 times itself).
    EXPECT_NEAR(target, 18.307, 1e-3);
    EXPECT_LE(achieved, target);

    for (size_t i = 0; i < direct.size(); ++i) {
        const RhoplusDataRow& a = from_file[i];
        const RhoplusDataRow& b = expected.rows[i];
        EXPECT_NEAR(a.frequency, b.frequency, 1e-3 * b.frequency) << i;
        EXPECT_NEAR(a.resistivity, b.resistivity, 5e-3) << i;
        EXPECT_NEAR(a.resistivity_error, b.resistivity_error, 5e-3) << i;
        EXPECT_NEAR(a.phase, b.phase, 5e-3) << i;
        EXPECT_NEAR(a.phase_error, b.phase_error, 5e-3) << i;
        EXPECT_EQ(a.resistivity_used, b.resistivity_used) << i;
        EXPECT_EQ(a.phase_used, b.phase_used) << i;
        EXPECT_NEAR(a.model_resistivity, direct[i].model_resistivity,
                    1e-3 * direct[i].model_resistivity)
            << i;
        EXPECT_NEAR(a.model_phase, direct[i].model_phase, 1e-2) << i;
        // Every datum used in the fit lies within three of its errors
        // (the floored resistivity's error spans it many times over).
        if (b.resistivity_used > 0 && b.resistivity > 1) {
            EXPECT_NEAR(a.model_resistivity, b.resistivity, 3 * b.resistivity_error) << i;
        }
        if (b.phase_used > 0) {
            EXPECT_NEAR(a.model_phase, b.phase, 3 * b.phase_error) << i;
        }
    }
}

TEST(RhoplusStationFile, RowsFollowTheOptions) {
    // One frequency of interest at 10 Hz; a used resistivity at 1 Hz keeps
    // the station writable. Expected values worked out by hand from the
    // rules: factor = scale x static shift when applied; resistivity floor
    // 0.001; error at least floor % of the resistivity and at least 0.1;
    // phase error at least the phase floor.
    struct Case {
        const char* what;
        Freq at10;
        int apply_static, exclude_data, exclude_negative_phase;
        bool has_row;
        RhoplusDataRow row;  // frequency, rho, err, phase, phase err, use rho, use phase
    };
    const Case cases[] = {
        {"static and scale: 9 below the 4 % floor of 300",
         {10, 100, 40, 3, 3},
         1,
         1,
         1,
         true,
         {10, 300, 12, 40, 3, 1, 1, M, M}},
        {"no static: factor is the scale",
         {10, 100, 40, 10, 3},
         0,
         1,
         1,
         true,
         {10, 200, 20, 40, 3, 1, 1, M, M}},
        {"a phase of exactly 0 is left out",
         {10, 100, 0, 3, 0.5f},
         0,
         1,
         1,
         true,
         {10, 200, 8, 0, 2, 1, 0, M, M}},
        {"a phase of -180 is handed over as 180, which Exclude negative phase data keeps",
         {10, 100, -180, 3, 3},
         0,
         1,
         1,
         true,
         {10, 200, 8, 180, 3, 1, 1, M, M}},
        {"negative phases kept when asked",
         {10, 100, -5, 3, 4},
         0,
         1,
         0,
         true,
         {10, 200, 8, -5, 4, 1, 1, M, M}},
        {"errors that are not numbers take the floors",
         {10, 100, 40, kNaN, kNaN},
         0,
         1,
         1,
         true,
         {10, 200, 8, 40, 2, 1, 1, M, M}},
        {"masked in both: no row", {10, 100, 40, 3, 3, 0, 0}, 0, 1, 1, false, {}},
        {"masked in both but exclude data off: a row of placeholders",
         {10, M, M, M, M, 0, 0},
         0,
         0,
         1,
         true,
         {10, 0.001f, 0.1f, 0, 2, 0, 0, M, M}},
    };
    for (const Case& c : cases) {
        const auto record = record_of({{1, 50, 45, 2, 1}, c.at10});
        RhoplusSettings s;
        s.resistivity_scale = 2;
        s.apply_static = c.apply_static;
        s.exclude_data = c.exclude_data;
        s.exclude_negative_phase = c.exclude_negative_phase;
        const auto rows = output::rhoplus_station_rows(record, kExHy, true, true, true, 1.5f,
                                                       master_of(record), s);
        ASSERT_TRUE(rows.error.isEmpty()) << c.what;
        ASSERT_EQ(rows.rows.size(), c.has_row ? 2u : 1u) << c.what;
        EXPECT_EQ(rows.task_frequencies.size(), 2u) << c.what;
        EXPECT_EQ(rows.row_of_frequency[1], c.has_row ? 2 : 0) << c.what;
        if (!c.has_row) continue;
        const RhoplusDataRow& r = rows.rows[1];
        const float got[] = {r.frequency,  r.resistivity,       r.resistivity_error,
                             r.phase,      r.phase_error,       r.resistivity_used,
                             r.phase_used, r.model_resistivity, r.model_phase};
        const float want[] = {c.row.frequency,  c.row.resistivity,       c.row.resistivity_error,
                              c.row.phase,      c.row.phase_error,       c.row.resistivity_used,
                              c.row.phase_used, c.row.model_resistivity, c.row.model_phase};
        for (int k = 0; k < 9; ++k)
            EXPECT_FLOAT_EQ(got[k], want[k]) << c.what << ", field " << k + 1;
    }
}

TEST(RhoplusStationFile, NothingToInvertWritesNoFile) {
    // The record switched off, or no used resistivity anywhere (phases
    // only): no rows, no file, status 0; an older file stays as it was.
    const auto record = record_of({{1, 50, 45, 2, 1, 0, 1}, {10, 60, 40, 2, 1, 0, 1}});
    const auto master = master_of(record);
    const QString folder = fresh_folder() + '/';
    write_file(folder + "tmd_3.dat", "older");
    struct Case {
        bool use_reading, use_resistivity, use_phase;
    } const cases[] = {{false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        const auto rows =
            output::rhoplus_station_rows(record, kExHy, c.use_reading, c.use_resistivity,
                                         c.use_phase, 1, master, RhoplusSettings{});
        EXPECT_TRUE(rows.rows.empty());
        EXPECT_EQ(rows.row_of_frequency, (std::vector<std::int32_t>{0, 0}));
        const auto report =
            output::write_rhoplus_station_rows(folder, QStringLiteral("tmd_3"), 1, rows);
        EXPECT_EQ(report.status, 0);
        EXPECT_FALSE(report.written);
    }
    EXPECT_EQ(file_bytes(folder + "tmd_3.dat"), "older");
}

TEST(RhoplusStationFile, FailuresNameTheFileAndLeaveNothingHalfWritten) {
    const Fixture fx;
    const RhoplusStationRows good = fx.rows();
    RhoplusStationRows unknown_frequency = fx.rows();
    {
        Fixture other;
        other.master.frequencies[2] = 11;  // 10 Hz no longer in the list
        unknown_frequency = other.rows();
        EXPECT_TRUE(unknown_frequency.rows.empty());
        EXPECT_TRUE(unknown_frequency.error.contains("10.0000 Hz"));
    }
    const QString folder = fresh_folder() + '/';
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(folder + "blocked.dat"));
    struct Case {
        const char* what;
        QString folder, base;
        const RhoplusStationRows* rows;
        QString path;
    } const cases[] = {
        {"no such folder", folder + "missing/", "tmd_1", &good, folder + "missing/tmd_1.dat"},
        {"a folder in the way", folder, "blocked", &good, folder + "blocked.dat"},
        {"a frequency missing from the list", folder, "tmd_2", &unknown_frequency,
         folder + "tmd_2.dat"},
        {"a name that climbs out", folder + "sub", "../tmd_4", &good, folder + "tmd_4.dat"},
    };
    ASSERT_TRUE(QDir().mkpath(folder + "sub"));
    for (const Case& c : cases) {
        const auto report = output::write_rhoplus_station_rows(c.folder, c.base, 1, *c.rows);
        EXPECT_EQ(report.status, -1) << c.what;
        EXPECT_FALSE(report.written) << c.what;
        EXPECT_TRUE(report.error.startsWith(
            "An error occured while writing the rhoplus station data file "))
            << c.what;
        EXPECT_TRUE(report.error.contains(c.base + ".dat")) << c.what;
        EXPECT_FALSE(QFileInfo(c.path).isFile()) << c.what;
    }
    // Nothing but the blocking folder and the sub-folder was left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"blocked.dat", "sub"}));
}

TEST(RhoplusStationFile, FieldsReadBackAsTheirValues) {
    struct Case {
        float value;
        int decimals, width;
        bool line_start;
        const char* text;
    } const cases[] = {
        {100000, 4, 10, true, "100000.000"},       // first on its line: fills the field
        {10000, 4, 10, true, "10000.0000"},        // just fits
        {10000, 4, 10, false, " 10000.000"},       // after a value: a blank before it
        {0.1f, 4, 10, false, "    0.1000"},        //
        {0.00015f, 4, 10, false, "  0.000150"},    // one digit under the pattern: three digits
        {0.001f, 2, 12, false, "     0.00100"},    // the resistivity floor
        {0.1f, 2, 10, false, "      0.10"},        // two digits under the pattern: as it is
        {-5, 2, 10, false, "     -5.00"},          //
        {0, 2, 10, false, "      0.00"},           //
        {999999.5f, 2, 10, false, " 999999.50"},   // the widest that keeps its decimals
        {1234567.0f, 2, 10, false, " 1234567.0"},  // one decimal less
        {-12345678, 2, 10, false, " -1.23E+07"},   // no room for a point: scientific
        {1e10f, 2, 12, false, " 1.00000E+10"},     //
        {1.5e10f, 2, 10, false, " 1.500E+10"},     //
        {-2.5e11f, 2, 12, false, " -2.5000E+11"},  //
        {1e-30f, 2, 10, false, " 1.000E-30"},      // too small for the field's decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(output::rhoplus_field(c.value, c.decimals, c.width, c.line_start), c.text)
            << c.value;
}

TEST(RhoplusStationFile, WideValuesKeepABlankAndReadTheSameByColumnsAndByBlanks) {
    // Values too wide for their columns: a resistivity of 1E10 (its error
    // raised to the 4 % floor, 4E8), errors of a million and more, a
    // frequency that fills its column, beside an ordinary row.
    const auto record = record_of({
        {1, 1e10f, 45, 1e6f, 2},
        {10, 100, 45, 2.5e6f, 1.5e6f},
        {1000, 100, 45, 4, 2},
        {100000, 123456789.0f, -179.99f, 1234567.0f, 2},
    });
    const RhoplusStationRows rows =
        output::rhoplus_station_rows(record, kExHy, true, true, true, 1, master_of(record), {});
    ASSERT_EQ(rows.rows.size(), 4u);
    const QString folder = fresh_folder() + '/';
    ASSERT_TRUE(
        output::write_rhoplus_station_rows(folder, QStringLiteral("wide"), 1, rows).written);
    const QList<QByteArray> lines = file_bytes(folder + "wide.dat").split('\n');
    ASSERT_GT(lines.size(), 11);
    // The ordinary row keeps the fixed layout.
    EXPECT_EQ(lines[9], " 1000.0000      100.00      4.00     45.00      2.00 1 1\r");

    // Split at blanks, every row gives its seven values, each the row's.
    std::vector<RhoplusDataRow> by_blanks;
    for (int i = 0; i < 4; ++i) {
        const QByteArray& line = lines[7 + i];
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(line.size(), 57);  // 56 characters and the CR
        const QList<QByteArray> tokens = line.simplified().split(' ');
        ASSERT_EQ(tokens.size(), 7);
        float v[7];
        for (int k = 0; k < 7; ++k) v[k] = tokens[k].toFloat();
        const RhoplusDataRow& r = rows.rows[static_cast<size_t>(i)];
        const float want[] = {r.frequency,   r.resistivity,      r.resistivity_error, r.phase,
                              r.phase_error, r.resistivity_used, r.phase_used};
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(v[k], want[k], 1e-5 * std::fabs(want[k]) + 0.005) << "value " << k + 1;
        by_blanks.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], M, M});
    }

    // RHOPLUS reads the columns of the same file: the same numbers.
    int source = 1, count = 4, surface = 1, extra = 0, flag = -1;
    float model[128]{};
    float target = 0, achieved = 0;
    std::vector<RhoplusDataRow> by_columns(4);
    const auto call =
        output::call_RHOPLUS(folder, QStringLiteral("wide"), source, count, by_columns.data(),
                             surface, extra, model, target, achieved, flag);
    ASSERT_TRUE(call) << call.error.toStdString();
    ASSERT_EQ(flag, 0);
    for (size_t i = 0; i < 4; ++i) {
        const RhoplusDataRow& a = by_columns[i];
        const RhoplusDataRow& b = by_blanks[i];
        EXPECT_EQ((std::vector<float>{a.frequency, a.resistivity, a.resistivity_error, a.phase,
                                      a.phase_error, a.resistivity_used, a.phase_used}),
                  (std::vector<float>{b.frequency, b.resistivity, b.resistivity_error, b.phase,
                                      b.phase_error, b.resistivity_used, b.phase_used}))
            << "row " << i + 1;
    }
}

TEST(RhoplusStationFile, StationsOfALineGetDistinctBaseNames) {
    const std::vector<double> line = {-0.4, 0.3, 11.6, 12.2, 12.4, 14, 100};
    struct Case {
        double station;
        const char* name;
    } const cases[] = {
        {-0.4, "tmd_-0.4"}, {0.3, "tmd_0.3"}, {11.6, "tmd_11.6"}, {12.2, "tmd_12.2"},
        {12.4, "tmd_12.4"}, {14, "tmd_14"},   {100, "tmd_100"},
    };
    QStringList names;
    for (const Case& c : cases) {
        const QString name = output::rhoplus_base_name(QStringLiteral(" tmd "), c.station, line);
        EXPECT_EQ(name, c.name);
        names << name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), int(line.size()));
    // Alone on its line a station keeps the rounded name.
    EXPECT_EQ(output::rhoplus_base_name(QStringLiteral("tmd"), 12.4), "tmd_12");
}

TEST(RhoplusStationFile, AStationOfASurveyIsWrittenAndLeftForTheInversion) {
    // One raw reading of station 12.4 at 1, 10 and 100 Hz (100 ohm-m, 45
    // degrees), averaged: its merged record is worked out, the file written and the
    // rows left in the exchange with the index from frequency to row.
    reduction::reset_reduction_state();
    reduction_test::open_new_survey(QStringLiteral("rhoplus.mdb"));
    reduction_test::RawReading raw;
    raw.station = 12.4;
    raw.values.resize(3);
    const float freqs[] = {1, 10, 100};
    for (int i = 0; i < 3; ++i) {
        raw.values.frequency(i) = freqs[i];
        for (int k = 1; k <= 20; ++k) raw.values.value(i, k) = 1;
        raw.values.value(i, 1) = raw.values.value(i, 5) = 100;
        raw.values.value(i, 2) = raw.values.value(i, 6) = 45;
    }
    reduction_test::store_raw(raw);
    const reduction::ReductionKey key{"1000N", 12.4, 0, 32, "ExHy", 50};
    const reduction::ReductionKey none{"1000N", 99, 0, 0, "ExHy", 50};
    ASSERT_GE(reduction::calculate_average_data(key).record_id, 1);
    ASSERT_TRUE(reduction::create_frequency_lists().isEmpty());
    ASSERT_EQ(reduction::master_frequencies.count, 3);

    output::RhoplusExchange exchange;
    output::empty_rhoplus_exchange();
    exchange = output::rhoplus_exchange;
    const QString folder = fresh_folder() + '/';
    reduction::ReducedRecord record;
    auto report =
        output::write_rhoplus_station_file(folder, QStringLiteral("tmd_12"), key, RhoplusSettings{},
                                           reduction::master_frequencies, exchange, &record);
    ASSERT_EQ(report.status, 0) << report.error.toStdString();
    EXPECT_TRUE(report.written);
    EXPECT_GE(record.record_id, 1);
    ASSERT_EQ(exchange.row_count, 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(exchange.rows[r].frequency, freqs[r]);
        EXPECT_FLOAT_EQ(exchange.rows[r].resistivity, 100);
        EXPECT_FLOAT_EQ(exchange.rows[r].phase, 45);
        EXPECT_EQ(exchange.row_index[r][0], r + 1);
        EXPECT_EQ(exchange.row_index[r][1], r);
    }
    const QByteArray file = file_bytes(report.path);
    EXPECT_TRUE(file.contains("\r\nroot tmd_12\r\n"));
    EXPECT_EQ(file.count("rho  phi"), 3);

    // No merged record: nothing written, row count 0, no failure.
    report = output::write_rhoplus_station_file(folder, QStringLiteral("tmd_99"), none,
                                                RhoplusSettings{}, reduction::master_frequencies,
                                                exchange);
    EXPECT_EQ(report.status, 0);
    EXPECT_FALSE(report.written);
    EXPECT_EQ(exchange.row_count, 0);
    EXPECT_FALSE(QFile::exists(folder + "tmd_99.dat"));
    survey_db::reset_survey_db_state();
    reduction::reset_reduction_state();
}

TEST(RhoplusStationFile, EachModeHandsOverThePhaseOfItsImpedance) {
    // A real AMT file (tests/data/rhoplus/amt_18-022V_cut.edi) whose yx
    // phases swing through the third and second quadrants and whose xy
    // phases fall below -90 degrees, imported as a user imports it: the
    // survey stores each phase between -90 and 270. Expected: the phase of
    // -Zyx ("EyHx") and of Zxy ("ExHy") in (-180, 180], worked out from the
    // file's impedance blocks with atan2 (Python); the file's phase blocks,
    // which the import takes, are rounded to 0.05 degrees.
    reduction::reset_reduction_state();
    importer::reset_import_state();
    reduction_test::open_new_survey(QStringLiteral("rhoplus_modes.mdb"));
    const QString folder = fresh_folder();
    ASSERT_TRUE(
        QFile::copy(testenv::data_path("rhoplus/amt_18-022V_cut.edi"), folder + "/L18_0222.edi"));
    {
        using namespace importer;
        current_file_header.ReferenceType = 0;
        current_file_header.ReductionType = 0;
        file_name_decode_rules[row_line] = {true, 1, 3, QString()};
        file_name_decode_rules[row_station] = {true, 5, 4, QString()};
        file_name_decode_rules[row_event] = {false, 0, 0, QStringLiteral("0")};
        file_name_decode_rules[row_sample_rate] = {false, 0, 0, QStringLiteral("1000")};
        listed_files = {{folder, QStringLiteral("L18_0222.edi")}};
        ImportRunSettings run;
        run.import_directory = folder;
        const ImportRunResult result = run_import(1, run);
        ASSERT_EQ(result.imported, 1) << result.closing_message.toStdString();
    }
    ASSERT_TRUE(reduction::create_frequency_lists().isEmpty());
    auto dipole = survey_db::survey_database.prepare(
        "SELECT DipoleLength FROM ReadingsDataTable WHERE DataType = 'EyHx'");
    ASSERT_TRUE(dipole.step());
    const float dipole_length = static_cast<float>(dipole.get_double(0));

    struct Phases {
        float frequency;
        double yx, xy;  // phase of -Zyx, phase of Zxy
    } const expected[] = {
        {3.497f, 4.77, -7.56},    {4.177f, 1.34, 0.05},     {208.4f, -50.78, 11.43},
        {297.4f, -48.37, -41.60}, {863.9f, 66.07, -106.58}, {2997.0f, 35.69, -165.13},
        {10400.0f, 23.01, 33.96},
    };
    for (const char* data_type : {"EyHx", "ExHy"}) {
        for (const int exclude_negative : {1, 0}) {
            SCOPED_TRACE(std::string(data_type) + ", exclude negative phases " +
                         std::to_string(exclude_negative));
            RhoplusSettings settings;
            settings.exclude_negative_phase = exclude_negative;
            const reduction::ReductionKey key{"L18", 222, 0, 0, data_type, dipole_length};
            output::RhoplusExchange exchange;
            const auto report =
                output::write_rhoplus_station_file(folder, QStringLiteral("tmd_222"), key, settings,
                                                   reduction::master_frequencies, exchange);
            ASSERT_TRUE(report.written) << report.error.toStdString();
            ASSERT_EQ(exchange.row_count, 7);
            for (int r = 0; r < 7; ++r) {
                const RhoplusDataRow& row = exchange.rows[static_cast<size_t>(r)];
                const Phases& want = expected[r];
                ASSERT_NEAR(row.frequency, want.frequency, 1e-3f * want.frequency);
                const double phase = data_type == std::string("EyHx") ? want.yx : want.xy;
                EXPECT_NEAR(row.phase, phase, 0.06) << want.frequency << " Hz";
                // Judged on the phase handed over: a phase of 0 or less is
                // left out when asked, whatever the stored phase.
                EXPECT_EQ(row.phase_used, exclude_negative == 1 && phase <= 0 ? 0.0f : 1.0f)
                    << want.frequency << " Hz";
            }
        }
    }
    survey_db::reset_survey_db_state();
    reduction::reset_reduction_state();
    importer::reset_import_state();
}

}  // namespace
