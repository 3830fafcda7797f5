// Recalculation of a survey of 1,000 stations x 2 sample rates x 3 repeats
// x 4 components x 60 frequencies: averaging 8,000 groups and merging 4,000
// stations. Run by hand: build/bin/bench_reduction.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "import/state.h"
#include "reduction/reduced_records.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace {

constexpr int kStations = 1000;
constexpr int kFrequencies = 60;
const char* const kComponents[] = {"ExHx", "ExHy", "EyHx", "EyHy"};

QString g_path;

// Builds the survey once: stations through the store's look-up, readings
// written straight as rows in one transaction (the import path is not what
// is measured here).
void build_survey(const QString& path) {
    survey_db::database_path = path;
    int status = 0;
    survey_db::create_database(survey_db::database_path, status);
    survey_db::survey_database.open(path);
    auto& db = survey_db::survey_database;
    db.exec("PRAGMA synchronous=OFF");
    std::vector<float> all_freqs;
    for (int rate = 0; rate < 2; ++rate)
        for (int k = 0; k < kFrequencies; ++k)
            all_freqs.push_back(static_cast<float>(std::pow(10.0, rate * 1.5 - 1.0 + k * 0.05)));
    std::sort(all_freqs.begin(), all_freqs.end());
    survey_db::add_frequency_list(0, 0.0f, static_cast<int>(all_freqs.size()), all_freqs.data());
    for (int s = 0; s < kStations; ++s) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(1, 0, "1000N", 10.0 * s, loc);
    }
    db.exec("BEGIN");
    int file_id = 1;
    for (int s = 0; s < kStations; ++s) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(0, 1, "1000N", 10.0 * s, loc);
        for (int rate = 0; rate < 2; ++rate)
            for (int event = 1; event <= 3; ++event, ++file_id)
                for (const char* comp : kComponents) {
                    survey_db::ReadingRow r;
                    r.FileID = file_id;
                    r.StationID = loc.StationID;
                    r.LocationID = loc.LocationID;
                    r.LineNumber = "1000N";
                    r.Station = 10.0 * s;
                    r.EventNumber = event;
                    r.ReferenceType = 0;
                    r.ReductionType = 0;
                    r.DataType = comp;
                    r.DipoleLength = 50.0f;
                    r.SampleRate = rate == 0 ? 32.0f : 1024.0f;
                    r.values.resize(kFrequencies);
                    for (int k = 0; k < kFrequencies; ++k) {
                        r.values.frequency(k) = all_freqs[rate * 30 + k];  // overlapping bands
                        for (int f = 1; f <= 20; ++f)
                            r.values.value(k, f) = 100.0f + s * 0.01f + event + k + f;
                        r.values.flag(k, 1) = r.values.flag(k, 2) = 1;
                    }
                    survey_db::insert_reading_row(r);
                }
    }
    db.exec("COMMIT");
    db.exec("PRAGMA synchronous=FULL");
}

void drop_reduced() {
    survey_db::survey_database.exec("DELETE FROM ReadingsDataTable WHERE FileID<0");
}

// A first recalculation: every reduced record is new.
void BM_RecalculateFresh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        drop_reduced();
        state.ResumeTiming();
        const auto report = reduction::recalculate_all();
        if (report.failed || report.merged != kStations * 4) {
            state.SkipWithError("recalculation failed");
            break;
        }
    }
}
BENCHMARK(BM_RecalculateFresh)->Unit(benchmark::kMillisecond)->Iterations(2);

// Recalculating again: every reduced record is updated in place.
void BM_RecalculateAgain(benchmark::State& state) {
    reduction::recalculate_all();
    for (auto _ : state) {
        const auto report = reduction::recalculate_all();
        if (report.failed) {
            state.SkipWithError("recalculation failed");
            break;
        }
    }
}
BENCHMARK(BM_RecalculateAgain)->Unit(benchmark::kMillisecond)->Iterations(2);

// The step that ends Recalculate, on the survey of 1000 stations: every
// record (raw, averaged, merged) checked against the location its
// station's look-up takes; all name it already.
void BM_PointRecordsInTheSurvey(benchmark::State& state) {
    for (auto _ : state) {
        if (survey_db::point_records_at_station_locations() != 0) {
            state.SkipWithError("a record was changed");
            break;
        }
    }
}
BENCHMARK(BM_PointRecordsInTheSurvey)->Unit(benchmark::kMillisecond);

// A survey of `n` stations on 20 lines at `path`, opened as the current
// survey, each station with its own location and one reading that names
// it. Written straight as rows: the look-up that adds a station would scan
// every location for each.
void open_station_survey(const QString& path, int n) {
    auto& db = survey_db::survey_database;
    db.close();
    int status = 0;
    survey_db::create_database(path, status);
    db.open(path);
    db.exec("BEGIN");
    {
        auto add_location = db.prepare(
            "INSERT INTO LocationLookupTable (SurveyLine, Station, LocalX, LocalY, MapX, MapY, "
            "Elevation) VALUES (?, ?, ?, ?, 0, 0, 0)");
        auto add_station = db.prepare(
            "INSERT INTO StationsTable (SurveyLine, Station, LocalX, LocalY, MapX, MapY, "
            "Elevation) VALUES (?, ?, ?, ?, 0, 0, 0)");
        auto add_reading = db.prepare(
            "INSERT INTO ReadingsDataTable (FileID, StationID, LocationID, LineNumber, Station, "
            "ReductionType, DataType) VALUES (1, ?, ?, ?, ?, 0, 'ExHy')");
        for (int s = 0; s < n; ++s) {
            const int line = 100 * (s % 20);
            const QString line_text = QString::number(line) + QLatin1Char('N');
            const double station = 10.0 * (s / 20);
            add_location.reset();
            add_location.bind_all(line_text, station, station, double(line)).run();
            const auto location_id = db.last_insert_rowid();
            add_station.reset();
            add_station.bind_all(line_text, station, station, double(line)).run();
            add_reading.reset();
            add_reading.bind_all(db.last_insert_rowid(), location_id, line_text, station).run();
        }
    }
    db.exec("COMMIT");
}

// The step that ends every import run and recalculation: stations without
// readings removed, then every location checked against the stations'
// look-ups, on a survey where nothing goes, so that the whole check is
// timed. Run last: it opens a survey of its own.
void BM_RemoveStationsAndLocations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    open_station_survey(dir.path() + "/stations.mdb", n);
    auto& db = survey_db::survey_database;
    for (auto _ : state) {
        if (survey_db::remove_stations_without_readings() != 0) {
            state.SkipWithError("a station was removed");
            break;
        }
    }
    {
        auto count = db.prepare("SELECT COUNT(*) FROM LocationLookupTable");
        if (!count.step() || count.get_int(0) != n) state.SkipWithError("a location was removed");
    }
    db.close();
    db.open(g_path);
}
BENCHMARK(BM_RemoveStationsAndLocations)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The step that ends Recalculate: every record checked against the
// location its station's look-up takes, on a survey where every record
// names it already.
void BM_PointRecordsAtStationLocations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    open_station_survey(dir.path() + "/stations.mdb", n);
    auto& db = survey_db::survey_database;
    for (auto _ : state) {
        if (survey_db::point_records_at_station_locations() != 0) {
            state.SkipWithError("a record was changed");
            break;
        }
    }
    db.close();
    db.open(g_path);
}
BENCHMARK(BM_PointRecordsAtStationLocations)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_path = dir.path() + "/bench.mdb";
    build_survey(g_path);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    survey_db::survey_database.close();
    return 0;
}
