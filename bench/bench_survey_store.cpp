// Survey store throughput: storing imported files, and opening (with backup
// and, when it has free pages, compaction) a large survey. Run by hand:
// build/bin/bench_survey_store.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "import/state.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/reduced_gaps.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

using namespace survey_db;

namespace {

constexpr int kFrequencies = 60;

void fill_reading(int seed) {
    current_reading.resize(kFrequencies);
    for (int i = 0; i < kFrequencies; ++i) {
        current_reading.frequency(i) =
            static_cast<float>(std::pow(10.0, -2.0 + 6.0 * i / kFrequencies));
        for (int k = 1; k <= 20; ++k)
            current_reading.value(i, k) = static_cast<float>(seed + i + k);
    }
}

// Stores `files` imported files of 4 readings each into the open survey.
void store_files(int files, int first) {
    auto& h = importer::current_file_header;
    for (int f = first; f < first + files; ++f) {
        h.SurveyFile = QStringLiteral("L%1_S%2.edi").arg(f / 50).arg(f % 50);
        h.LineNumber = QStringLiteral("%1N").arg(100 * (f / 50));
        h.Station = 25.0 * (f % 50);
        h.EventNumber = 0;
        h.SampleRate = 1.0f;
        h.ReferenceType = 0;
        h.ReductionType = 0;
        h.DateCollected = QDate(2012, 2, 1);
        int ierr = 0;
        store_header_block(h, ierr);
        find_or_add_station(1, 0, h.LineNumber, h.Station, current_station_location);
        fill_reading(f);
        for (const char* c : tensor_data_types)
            store_readings_data(h, current_reading, c, current_station_location, ierr);
        finish_file_store(ierr);
        if (ierr != 0) throw std::runtime_error("store failed");
    }
}

QString new_survey(const QTemporaryDir& dir, const QString& name) {
    reset_survey_db_state();
    database_path = dir.path() + '/' + name;
    QFile::remove(database_path);
    int status = 0;
    create_database(database_path, status);
    if (status != 0 || !open_database(database_path).isEmpty())
        throw std::runtime_error("no survey");
    return database_path;
}

void BM_StoreImportedFiles(benchmark::State& state) {
    QTemporaryDir dir;
    const int files = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        new_survey(dir, QStringLiteral("store.mdb"));
        state.ResumeTiming();
        store_files(files, 0);
    }
    reset_survey_db_state();
    state.SetItemsProcessed(state.iterations() * files);  // items = files
    state.counters["files_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreImportedFiles)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// A large survey of `readings` readings, made once for the open benchmarks
// and closed, its folder kept for the run.
QString large_survey(int readings) {
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (auto it = made.find(readings); it != made.end()) return it->second;
    const QString path = new_survey(dir, QStringLiteral("large%1.mdb").arg(readings));
    store_files(readings / 4, 0);
    reset_survey_db_state();
    made[readings] = path;
    return path;
}

// Opens the survey at `path` as the program does and closes it again;
// false (with the error given to `state`) when it did not open.
bool open_and_close(benchmark::State& state, const QString& path) {
    const QString err = open_database(path);
    if (!err.isEmpty()) state.SkipWithError(err.toStdString().c_str());
    reset_survey_db_state();
    return err.isEmpty();
}

// One timed open of the survey at `path` as the program does, its state
// reset untimed after it; false (with the error given to `state`) when it
// did not open.
bool timed_open(benchmark::State& state, const QString& path) {
    const QString err = open_database(path);
    if (!err.isEmpty()) {
        state.SkipWithError(err.toStdString().c_str());
        return false;
    }
    state.PauseTiming();
    reset_survey_db_state();
    state.ResumeTiming();
    return true;
}

// The usual open: a survey with no rows deleted since it was last opened
// (check, backup, open).
void BM_OpenWithoutFreePages(benchmark::State& state) {
    const QString path = large_survey(static_cast<int>(state.range(0)));
    if (!open_and_close(state, path)) return;  // settles any free pages first
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    for (auto _ : state) {
        if (!timed_open(state, path)) break;
    }
}
BENCHMARK(BM_OpenWithoutFreePages)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The usual open followed by the check of the reduced records that the
// main window makes once a survey is shown. The check reads an index of
// its own, made by the first check of a survey (untimed here; see below).
void BM_OpenAndCheckReducedRecords(benchmark::State& state) {
    const QString path = large_survey(static_cast<int>(state.range(0)));
    if (!open_database(path).isEmpty()) {
        state.SkipWithError("the survey did not open");
        return;
    }
    benchmark::DoNotOptimize(reduced_records_notice());
    reset_survey_db_state();
    for (auto _ : state) {
        if (!timed_open(state, path)) break;
        // timed_open closes the survey again untimed; the check runs on a
        // second open of its own, its time added alone.
        state.PauseTiming();
        const bool opened = open_database(path).isEmpty();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the survey did not open");
            break;
        }
        benchmark::DoNotOptimize(reduced_records_notice());
        state.PauseTiming();
        reset_survey_db_state();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndCheckReducedRecords)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The open's check alone (the counts), on the open survey; `first` 1 drops
// its index before each check (untimed), as the first open of a survey an
// earlier version wrote finds it.
void BM_CheckReducedRecords(benchmark::State& state) {
    const QString path = large_survey(static_cast<int>(state.range(0)));
    const bool first = state.range(1) != 0;
    if (!open_database(path).isEmpty()) {
        state.SkipWithError("the survey did not open");
        return;
    }
    benchmark::DoNotOptimize(count_reduced_gaps());
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            survey_database.exec("DROP INDEX IF EXISTS ReadingsKindIndex");
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(count_reduced_gaps());
    }
    reset_survey_db_state();
}
BENCHMARK(BM_CheckReducedRecords)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// An open that compacts: before each, a tenth of the readings is deleted
// (untimed), so the free pages are well over what makes an open compact.
void BM_OpenWithCompaction(benchmark::State& state) {
    const QString path = large_survey(static_cast<int>(state.range(0)));
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Database db;
            db.open(path);
            db.prepare("DELETE FROM ReadingsDataTable WHERE ID % 10 = ?").bind_all(round++).run();
        }
        state.ResumeTiming();
        if (!timed_open(state, path)) break;
    }
}
BENCHMARK(BM_OpenWithCompaction)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
