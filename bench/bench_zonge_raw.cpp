// Zonge receiver raw files: reading a file of 200 data blocks, and importing
// it with its station file into a new survey (the target: under 0.5 s).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "import/import_run.h"
#include "import/state.h"
#include "import/zonge_raw.h"
#include "outside/settings_store.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

// A CSAMT survey of one line as a receiver writes it: an operator header,
// then `blocks` data blocks over 20 stations at five base frequencies, each
// with four channels, five harmonics, the resistivity and the harmonics
// sections; a synchronisation block after every tenth data block.
QByteArray realistic_raw(int blocks) {
    QByteArray t;
    int number = 1;
    auto block_number = [&] { t += QByteArray::number(number++).rightJustified(4, '0') + '\n'; };
    block_number();
    t += "CSAM     2004-07-18 08:12:30 12.6V GDP-32 CSAMT\n"
         "OPER J.SMITH   Job # 04117 A =    50.0\n"
         "LN:   100 Stn: 100.0000 N\n"
         "Robust processing on\n"
         "1 Ex  Preamp  S/N 1234 Passed 1\n2 Hy  Coil    S/N 2012 Passed 1\n"
         "3 Ey  Preamp  S/N 1235 Passed 1\n4 Hx  Coil    S/N 2011 Passed 1\n"
         "GDP-32 EPROM V3.21\n";
    const char* const bases[5] = {"   1", "   2", "   4", "   8", "  16"};
    for (int k = 0; k < blocks; ++k) {
        if (k % 10 == 9) {
            block_number();
            t += "SYNC     2004-07-18 08:20:00 12.6V GDP-32\nSync to transmitter 1000 OK\n\n";
        }
        const QByteArray station = QByteArray::number(100 + 25 * (k / 10));
        block_number();
        t += "CSAM     2004-07-18 08:31:05 12.5V GDP-32 CSAMT\n"
             "Tx  1000.00 Rx   " +
             station.rightJustified(6) + ".00   1.000\n" + bases[k % 5] +
             " Hz   1024 cycles  I = 10.50 A\n";
        const char* const types[4] = {"Ex", "Hy", "Ey", "Hx"};
        for (int c = 0; c < 4; ++c)
            t += QByteArray::number(c + 1) + ' ' + types[c] + ' ' + station +
                 (c % 2 == 0 ? " 12.5m 700 85.3 8I 1.2 -15m 2.1k\n" : " 3.2 -85 0 4I 0.8 0 0\n");
        t += "RHO 1 RHO 3 RHO 5 RHO 7 RHO 9\n";
        for (int c : {1, 3})
            t += QByteArray::number(c) + " 85.3 40.1 22.0 15.2 11.7 1.0 1.0 1.0 1.0 1.0\n";
        t += "HARMONICS\n";
        for (int c = 1; c <= 4; ++c)
            t += QByteArray::number(c) +
                 (c % 2 == 1 ? " 12.5m 700 4.1m 650 1.3m 620 0.9m 600 0.6m 585\n"
                             : " 3.2 -85 1.1 -100 350m -110 250m -115 180m -118\n");
        t += '\n';
    }
    return t;
}

void BM_read_zonge_raw(benchmark::State& state) {
    const QByteArray bytes = realistic_raw(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        importer::ZongeRawFile f;
        importer::ImportProblem p;
        if (!importer::read_zonge_raw(bytes, f, p)) {
            state.SkipWithError(p.what.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(f.blocks.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_read_zonge_raw)->Arg(200)->Unit(benchmark::kMillisecond);

// A folder holding L100.raw of `blocks` data blocks and its station file.
void write_line_files(const QTemporaryDir& dir, int blocks) {
    QFile f(dir.filePath(QStringLiteral("L100.raw")));
    f.open(QIODevice::WriteOnly);
    f.write(realistic_raw(blocks));
    QFile s(dir.filePath(QStringLiteral("L100.stn")));
    s.open(QIODevice::WriteOnly);
    s.write("STATION EAST NORTH ELEV\n");
    for (int k = 0; k < 20; ++k)
        s.write(QByteArray::number(100 + 25 * k) + ", " + QByteArray::number(500 + 25 * k) +
                ", 600, 35\n");
}

bool new_survey(const QTemporaryDir& dir, int run) {
    survey_db::reset_survey_db_state();
    survey_db::database_path = dir.filePath(QStringLiteral("survey%1.mdb").arg(run));
    int status = 0;
    survey_db::create_database(survey_db::database_path, status);
    return status == 0 && survey_db::open_database(survey_db::database_path).isEmpty();
}

// The importer alone: station file, header row, 2 readings a block, into a
// new survey each time.
void BM_import_zonge_raw(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    write_line_files(dir, blocks);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        importer::reset_import_state();
        if (!new_survey(dir, run++)) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        survey_db::FileHeader h;
        h.SurveyFile = QStringLiteral("L100.raw");
        h.LineNumber = QStringLiteral("100N");
        h.ReferenceType = 0;
        h.ReductionType = 0;
        h.DateCollected = QDate(2004, 7, 18);
        state.ResumeTiming();

        int ierr = 1;
        const auto report =
            importer::import_zonge_raw_file(1, dir.filePath(QStringLiteral("L100.raw")), h, ierr);

        state.PauseTiming();
        // After a skip the loop ends with the timer left paused.
        if (ierr != 0 || report.blocks_stored != blocks) {
            state.SkipWithError("the file was not imported whole");
            break;
        }
        state.ResumeTiming();
    }
    survey_db::reset_survey_db_state();
    state.counters["readings"] = 2.0 * blocks;
}
BENCHMARK(BM_import_zonge_raw)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole import run of that one file: recognition, import, averaging of
// its groups and merging of its stations.
void BM_import_run_zonge_raw(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    write_line_files(dir, blocks);
    outside::set_settings_file(dir.filePath(QStringLiteral("settings.ini")));
    importer::ImportRunSettings settings;
    settings.start_station = "0";
    settings.station_step = "1";
    settings.import_directory = dir.path();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        importer::reset_import_state();
        importer::listed_files = {{dir.path(), QStringLiteral("L100.raw")}};
        const char* values[5] = {"", "100N", "0", "0", "1"};
        for (int row = 1; row <= 4; ++row)
            importer::file_name_decode_rules[size_t(row)] = {false, 0, 0,
                                                             QLatin1String(values[row])};
        importer::current_file_header.ReferenceType = 0;
        importer::current_file_header.ReductionType = 0;
        if (!new_survey(dir, run++)) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        state.ResumeTiming();

        const auto result = importer::run_import(1, settings);

        state.PauseTiming();
        if (result.imported != 1) {
            state.SkipWithError("the file was not imported");
            break;
        }
        state.counters["averaged"] = result.averaged;
        state.counters["merged"] = result.merged;
        state.ResumeTiming();
    }
    survey_db::reset_survey_db_state();
}
BENCHMARK(BM_import_run_zonge_raw)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
