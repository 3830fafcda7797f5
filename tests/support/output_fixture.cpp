/*
 * Stores a handful of readings chosen for awkward cases in line output, then reduces them with the
 * program's own routines. fixture_values() is the common source: open_output_survey() stores its
 * values, and a test can call it again for the numbers to expect. store() passes the station's
 * position through global state that reduction_test::store_raw() reads, so it sets those globals
 * before each call. Raw readings go in first, then two stations are moved, then everything is
 * averaged and merged, and the frequency list is edited last.
 */
#include "output_fixture.h"

#include <gtest/gtest.h>

#include "import/state.h"
#include "reduction/frequency_selection.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/state.h"

namespace output_test {

namespace {

// 9.9996 and 999.96 lie just below 10 and 1000 and can round up to them: to three decimals the
// first is 10.000, to one decimal the second is 1000.0. The order matters, as values are matched
// to frequencies by index.
const float kFrequencies[] = {0.1f, 9.9996f, 10.0f, 300.0f, 999.96f, 1000.0f, 12345.6f};

// The array parameters take a braced list of up to seven numbers. A longer list does not compile,
// while a shorter one is filled up with zeros.
std::vector<FixtureValue> all_frequencies(const float (&rho)[7], const float (&phase)[7]) {
    std::vector<FixtureValue> v;
    for (int k = 0; k < 7; ++k) v.push_back({kFrequencies[k], rho[k], phase[k]});
    return v;
}

// Map X, map Y and elevation of a station.
struct Place {
    double x, y, z;
};

void store(const QString& line, double station, int local_east, const Place& place,
           const std::vector<FixtureValue>& values, bool use = true, int reference_type = 0,
           const QString& data_type = QStringLiteral("ExHy"), float dipole = 50.0f, int event = 1) {
    reduction_test::RawReading r;
    r.event = event;
    r.line = line;
    r.station = station;
    r.reference_type = reference_type;
    r.data_type = data_type;
    r.dipole_length = dipole;
    r.use_reading = use;
    r.values.resize(static_cast<int>(values.size()));
    for (int i = 0; i < r.values.count; ++i) {
        const FixtureValue& v = values[static_cast<size_t>(i)];
        r.values.frequency(i) = v.frequency;
        const float fields[4] = {v.resistivity, v.phase, v.resistivity * 0.02f, 1.5f};
        // Value columns 1 to 4 and 5 to 8 receive the same four numbers. A resistivity of 100 with
        // phase 45 gives 100, 45, 2 and 1.5 in both groups.
        for (int k = 0; k < 4; ++k) r.values.value(i, k + 1) = r.values.value(i, k + 5) = fields[k];
        r.values.flag(i, 1) = v.mask_resistivity;
    }
    // store_raw() takes no position; it passes this flag and current_station_location on to the
    // station and reading routines, so both must be set before it is called.
    importer::line_is_local_east = local_east;
    auto& loc = survey_db::current_station_location;
    // Starting from an empty location keeps fields of the previous station out of this one.
    loc = survey_db::StationLocation{};
    loc.MapX = place.x;
    loc.MapY = place.y;
    loc.Elevation = place.z;
    reduction_test::store_raw(r);
}

// An UPDATE changes rows that exist already, so the station must have been stored before it is
// moved.
void move_station(const QString& line, double station, double local_x, double local_y) {
    auto u = survey_db::survey_database.prepare(
        "UPDATE StationsTable SET LocalX = ?, LocalY = ? WHERE SurveyLine = ? AND Station = ?");
    u.bind_all(local_x, local_y, line, station);
    u.run();
}

}  // namespace

std::vector<FixtureValue> fixture_values(const QString& line, double station) {
    if (line == QLatin1String("200N")) {
        if (station == 100) {
            auto v = all_frequencies({1234.56f, 987.654f, 55.5f, 300, 0.0123456f, 45678.9f, 1.5f},
                                     {12.34f, 45.67f, 50, 30, -3.21f, 89.99f, 0.04f});
            // Index 2 is 10 Hz in kFrequencies; the resistivity is masked there and the phase is
            // left alone.
            v[2].mask_resistivity = 0;
            return v;
        }
        if (station == 150)
            return all_frequencies({100, 200, 300, 400, 500, 600, 700},
                                   {10.12f, 20.23f, 30.34f, 40.46f, 50.57f, 60.68f, 70.79f});
        if (station == 162.5)
            return all_frequencies(
                {2.71828f, 3.14159f, 1.41421f, 1.73205f, 2.23607f, 2.44949f, 2.64575f},
                {1, 2, 3, 4, 5, 6, 7});
        return all_frequencies({1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1});
    }
    // The resistivities depend on the station, so close stations stay distinct: 12.2 gives 222 and
    // 322, 12.4 gives 224 and 324, although both round to 12.
    const float first = static_cast<float>(station) * 10.0f;
    return {{0.1f, 100 + first, 45}, {1000, 200 + first, 50}};
}

QString open_output_survey(const QString& name) {
    // Both resets run before the survey is opened and filled, so no reduction or import state of
    // an earlier test takes part.
    reduction::reset_reduction_state();
    importer::reset_import_state();
    const QString path = reduction_test::open_new_survey(name);
    const QString l200 = QStringLiteral("200N");
    // The first FileTable row of 200N is a 25 m reading (an event of its
    // own, so that the 50 m reading is another file).
    store(l200, 100, 1, {512345.67, 6234567.89, 123.45},
          all_frequencies({9999, 9999, 9999, 9999, 9999, 9999, 9999}, {9, 9, 9, 9, 9, 9, 9}), true,
          0, QStringLiteral("ExHy"), 25.0f, 7);
    // This is the reading wanted for station 100. Its neighbours hold a flat 9999 (25 m dipole)
    // and 7777 (EyHx), so an output that picks the wrong one is plain to see.
    store(l200, 100, 1, {512345.67, 6234567.89, 123.45}, fixture_values(l200, 100));
    store(l200, 100, 1, {512345.67, 6234567.89, 123.45},
          all_frequencies({7777, 7777, 7777, 7777, 7777, 7777, 7777}, {7, 7, 7, 7, 7, 7, 7}), true,
          0, QStringLiteral("EyHx"));
    store(l200, 150, 1, {512395.67, 6234567.89, 124.5}, fixture_values(l200, 150));
    store(l200, 162.5, 1, {512408.17, 6234567.89, 125.12}, fixture_values(l200, 162.5));
    // Stations 175 and 200 reuse the values of station 150: what sets them apart is the reference
    // type of 1 and the cleared use flag.
    store(l200, 175, 1, {512420.67, 6234567.89, 126}, fixture_values(l200, 150), true, 1);
    store(l200, 200, 1, {512445.67, 6234567.89, 0}, fixture_values(l200, 200), false);
    const char* lines[] = {"300", "400S", "500W", "600N"};
    for (const char* l : lines) {
        const QString line = QString::fromLatin1(l);
        const bool numeric = line == QLatin1String("300");
        const std::vector<double> stations =
            line == QLatin1String("600N")
                ? std::vector<double>{12.2, 12.4}
                : (numeric ? std::vector<double>{10, 20} : std::vector<double>{1, 2});
        for (const double s : stations)
            store(line, s, numeric ? 0 : 1, {1000 + s, 2000 + s, 5 + s}, fixture_values(line, s));
    }
    move_station(QStringLiteral("400S"), 2, -400, -5);
    move_station(QStringLiteral("500W"), 2, -510, 1);

    // The averages and merges are derived from the raw readings, so this has to follow the last
    // store().
    const reduction::RecalculationReport run = reduction::recalculate_all();
    EXPECT_FALSE(run.failed) << run.failure.toStdString();
    auto list = reduction::read_frequency_selection(0);
    EXPECT_TRUE(list.has_value());
    // EXPECT_TRUE records a failure but carries on, so the test is needed before the list is
    // dereferenced.
    if (list) {
        // An exact comparison works because 300 has an exact float value. The frequency stays in
        // the list and just its flag is cleared.
        for (size_t k = 0; k < list->frequencies.size(); ++k)
            if (list->frequencies[k] == 300.0f) list->use_flags[k] = 0;
        reduction::write_frequency_selection(*list);
    }
    return path;
}

}  // namespace output_test
