// Writing the Zonge averaged-data files of a line of 100 stations with 60
// frequencies each (6,000 .avg rows), the merged records already worked
// out, as after an import. Run by hand: build/bin/bench_output.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "output/zonge_files.h"
#include "reduction/reduced_records.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace {

constexpr int kStations = 100;
constexpr int kFrequencies = 60;
const char* const kComponents[] = {"ExHx", "ExHy", "EyHx", "EyHy"};

// Set once in main before the benchmarks run, because a registered benchmark function receives
// only its state and cannot be handed the folder.
QString g_folder;

// The line's readings go straight in as rows (the import is not what is
// measured), then every record is averaged and merged.
void build_survey(const QString& path) {
    // The path and the open flag are set here by hand, as the database is opened directly. The
    // request below reads the same path variable, so this has to run before the benchmark.
    survey_db::database_path = path;
    int status = 0;
    survey_db::create_database(path, status);
    survey_db::survey_database.open(path);
    survey_db::database_open = true;
    auto& db = survey_db::survey_database;
    std::vector<float> freqs;
    // Ten frequencies per decade: k = 0 gives 0.1, k = 10 gives 1 and k = 59 about 79,433.
    for (int k = 0; k < kFrequencies; ++k)
        freqs.push_back(static_cast<float>(std::pow(10.0, -1.0 + k * 0.1)));
    survey_db::add_frequency_list(0, 0.0f, kFrequencies, freqs.data());
    // One transaction holds all the inserts, 100 stations x 2 events x 4 components = 800
    // readings; outside it SQLite would commit each statement by itself.
    db.exec("BEGIN");
    int file_id = 1;
    for (int s = 0; s < kStations; ++s) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(1, 1, "1000N", 25.0 * s, loc);
        // file_id runs on across stations, so each station and event pair has its own number:
        // station s gets 2s + 1 and 2s + 2, for example 7 and 8 for s = 3.
        for (int event = 1; event <= 2; ++event, ++file_id) {
            auto h = db.prepare(
                "INSERT INTO FileTable (SurveyFile, LineNumber, Station, EventNumber, "
                "ReferenceType, ReductionType, SampleRate, DipoleLength) "
                "VALUES (?, '1000N', ?, ?, 0, 0, 32, 50)");
            h.bind_all(QStringLiteral("f%1.z").arg(file_id), 25.0 * s, event);
            h.run();
            for (const char* comp : kComponents) {
                survey_db::ReadingRow r;
                r.FileID = file_id;
                r.StationID = loc.StationID;
                r.LocationID = loc.LocationID;
                r.LineNumber = "1000N";
                r.Station = 25.0 * s;
                r.EventNumber = event;
                r.DataType = comp;
                r.DipoleLength = 50.0f;
                r.SampleRate = 32.0f;
                // The rows must exist before the accessors below write to them.
                r.values.resize(kFrequencies);
                for (int k = 0; k < kFrequencies; ++k) {
                    r.values.frequency(k) = freqs[k];
                    // Each value depends on station, event, frequency and field, so the two events
                    // of a station differ by 1 throughout. For s = 2, event 1, k = 4, f = 3 it is
                    // 100 + 1 + 1 + 1 + 3 = 106.
                    for (int f = 1; f <= 20; ++f)
                        r.values.value(k, f) = 100.0f + s * 0.5f + event + k * 0.25f + f;
                    r.values.flag(k, 1) = r.values.flag(k, 2) = 1;
                }
                survey_db::insert_reading_row(r);
            }
        }
    }
    db.exec("COMMIT");
    // Runs after the commit and inside the set-up, which keeps the averaging and merging out of
    // the measured time.
    reduction::recalculate_all();
}

void BM_ZongeFilesOfALine(benchmark::State& state) {
    // Built once outside the timed loop. Line, component and dipole length repeat what
    // build_survey stored and must be changed together with it.
    const output::ZongeRequest request{QStringLiteral("1000N"),
                                       0,
                                       QStringLiteral("ExHy"),
                                       50.0f,
                                       QStringLiteral("2.01 February, 2012"),
                                       QDate(2012, 2, 17),
                                       survey_db::database_path};
    int rows = 0;
    for (auto _ : state) {
        const auto report = output::write_zonge_files(g_folder + "/1000N_0", request);
        if (report.status != output::ZongeReport::Written) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("export failed");
            break;
        }
        rows = report.rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ZongeFilesOfALine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_folder = dir.path();
    build_survey(dir.path() + "/bench.mdb");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed before dir goes out of scope, since its destructor deletes the folder that holds the
    // database.
    survey_db::survey_database.close();
    return 0;
}
