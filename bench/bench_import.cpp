// Import throughput: reading one realistic EDI MT, fixed-column or EM1DFM
// file, and whole import runs of EDI files into a new survey with the
// averaging and merging that follow.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "import/edi_mt.h"
#include "import/em1dfm.h"
#include "import/fixed_column.h"
#include "import/import_run.h"
#include "import/state.h"
#include "outside/settings_store.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

// An EDI file as field processing software writes it: head, five channel
// definitions, one MT section with impedances, variances, rotation angles
// and tipper, six values a line.
QByteArray realistic_edi(int nfreq, int site) {
    QByteArray t;
    t += ">HEAD\n  DATAID=\"S" + QByteArray::number(site) +
         "\"\n  ACQBY=\"CREW\"\n"
         "  ACQDATE=03/14/05\n  FILEDATE=03/15/05\n  LAT=-30:55:49.0\n  LONG=127:13:45.2\n"
         "  ELEV=175\n  EMPTY=1.0E32\n\n>INFO\n  MAXINFO=3\n  processed by robust remote "
         "reference\n\n"
         ">=DEFINEMEAS\n  MAXCHAN=5\n  REFLAT=-30:55:49.0\n  REFLONG=127:13:45.2\n  UNITS=M\n"
         ">HMEAS ID=1001.001 CHTYPE=HX X=0.0 Y=0.0 Z=0.0 AZM=0.0\n"
         ">HMEAS ID=1002.001 CHTYPE=HY X=0.0 Y=0.0 Z=0.0 AZM=90.0\n"
         ">HMEAS ID=1003.001 CHTYPE=HZ X=0.0 Y=0.0 Z=0.0 AZM=0.0\n"
         ">EMEAS ID=1004.001 CHTYPE=EX X=-50.0 Y=0.0 Z=0.0 X2=50.0 Y2=0.0\n"
         ">EMEAS ID=1005.001 CHTYPE=EY X=0.0 Y=-50.0 Z=0.0 X2=0.0 Y2=50.0\n\n"
         ">=MTSECT\n  SECTID=\"S" +
         QByteArray::number(site) + "\"\n  NFREQ=" + QByteArray::number(nfreq) +
         "\n  HX=1001.001\n  HY=1002.001\n  HZ=1003.001\n  EX=1004.001\n  EY=1005.001\n\n";
    auto block = [&](const char* name, auto value) {
        t += QByteArray(name) + " ROT=ZROT //" + QByteArray::number(nfreq) + "\n";
        for (int i = 0; i < nfreq; ++i) {
            t += QByteArray::number(value(i), 'E', 6).rightJustified(15);
            if (i % 6 == 5 || i == nfreq - 1) t += '\n';
        }
    };
    auto freq = [&](int i) { return 1000.0 * std::pow(10.0, -i * 6.0 / nfreq); };
    block(">FREQ", freq);
    block(">ZROT", [](int) { return 0.0; });
    const char* comps[4] = {"XX", "XY", "YX", "YY"};
    const double sign[4] = {0.1, 1.0, -1.0, -0.1};
    for (int c = 0; c < 4; ++c) {
        const QByteArray cc(comps[c]);
        block((">Z" + cc + "R").constData(),
              [&](int i) { return sign[c] * 3.0 * std::sqrt(freq(i)); });
        block((">Z" + cc + "I").constData(),
              [&](int i) { return sign[c] * 4.0 * std::sqrt(freq(i)); });
        block((">Z" + cc + ".VAR").constData(), [&](int i) { return 0.01 * freq(i); });
    }
    for (const char* tip :
         {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP", ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"})
        block(tip, [](int) { return 0.05; });
    t += ">END\n";
    return t;
}

void BM_read_edi_mt(benchmark::State& state) {
    const QByteArray bytes = realistic_edi(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        importer::EdiMtFile f;
        importer::ImportProblem p;
        benchmark::DoNotOptimize(importer::read_edi_mt(bytes, f, p));
    }
    state.SetItemsProcessed(state.iterations());  // files
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_read_edi_mt)->Arg(40)->Arg(60);

// A fixed-column impedance file of `records` frequencies: the header line
// and three lines of 8, 8 and 4 ten-character columns per record.
QByteArray fixed_column_file(int records) {
    QByteArray t = "DC20050315   20050316  CSAMT 100.0              50.0 25.0      0.0\r\n";
    auto col = [&](double v) { t += QByteArray::number(v, 'G', 4).rightJustified(10); };
    for (int i = 0; i < records; ++i) {
        const double f = std::pow(10.0, -3.0 + 6.0 * i / records);
        const double z = 1e-4 * std::sqrt(f);
        const double v[20] = {f, 0, 0,  45, 0,       0,       -135,  0.9,   0.1 * z, 0.1 * z,
                              z, z, -z, -z, 0.1 * z, 0.1 * z, 1e-10, 1e-10, 1e-10,   1e-10};
        for (int k = 0; k < 20; ++k) {
            col(v[k]);
            if (k == 7 || k == 15 || k == 19) t += "\r\n";
        }
    }
    return t;
}

void BM_read_fixed_column(benchmark::State& state) {
    const QByteArray bytes = fixed_column_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        importer::FixedColumnFile f;
        importer::ImportProblem p;
        benchmark::DoNotOptimize(importer::read_fixed_column(bytes, f, p));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));  // records
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_read_fixed_column)->Arg(60)->Arg(2000);

// An EM1DFM observation file of `stations` blocks of ten frequency lines,
// both parts and quadrature only in turn, 25 stations a line.
QByteArray em1dfm_file(int stations) {
    QByteArray t = "FREQUENCY DOMAIN EM DATA\n";
    for (int s = 0; s < stations; ++s) {
        if (s % 25 == 0) t += "LINE " + QByteArray::number(1000 + s / 25 * 100) + "N\n";
        t += "STAT " + QByteArray::number(s % 25 * 50) + " 5012.5 7340.0 12.3 10\n";
        for (int i = 0; i < 10; ++i)
            t += QByteArray::number(56000 >> i) +
                 (i % 2 ? " Q 55.0 0 2.5\n" : " B 152.4 -12.7 0 4.1 2.2\n");
    }
    return t;
}

void BM_read_em1dfm(benchmark::State& state) {
    const QByteArray bytes = em1dfm_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        importer::Em1dfmFile f;
        importer::ImportProblem p;
        benchmark::DoNotOptimize(importer::read_em1dfm(bytes, f, p));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));  // station blocks
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_read_em1dfm)->Arg(10)->Arg(1000);

// A whole import run of `files` files of `nfreq` frequencies into a new
// survey, averaging and merging included. Each file is one station.
void BM_import_run(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const int nfreq = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    outside::set_settings_file(dir.filePath("settings.ini"));
    importer::listed_files.clear();
    for (int k = 0; k < files; ++k) {
        const QString name = QStringLiteral("site%1.edi").arg(k, 4, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(realistic_edi(nfreq, k));
        importer::listed_files.push_back({dir.path(), name});
    }
    const char* values[5] = {"", "100N", "0", "0", "64"};
    for (int row = 1; row <= 4; ++row)
        importer::file_name_decode_rules[size_t(row)] = {false, 0, 0, QLatin1String(values[row])};
    importer::ImportRunSettings settings;
    settings.start_station = "0";
    settings.station_step = "50";
    settings.import_directory = dir.path();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        survey_db::reset_survey_db_state();
        survey_db::database_path = dir.filePath(QStringLiteral("survey%1.mdb").arg(run++));
        int status = 0;
        survey_db::create_database(survey_db::database_path, status);
        const QString err = survey_db::open_database(survey_db::database_path);
        if (status != 0 || !err.isEmpty()) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        importer::current_file_header.ReferenceType = 0;
        importer::current_file_header.ReductionType = 0;
        state.ResumeTiming();

        const auto result = importer::run_import(1, settings);

        state.PauseTiming();
        if (result.imported != files || result.failed != 0)
            state.SkipWithError("not every file was imported");
        state.counters["averaged"] = result.averaged;
        state.counters["merged"] = result.merged;
        state.ResumeTiming();
    }
    survey_db::reset_survey_db_state();
    state.SetItemsProcessed(state.iterations() * files);  // files
}
BENCHMARK(BM_import_run)
    ->Args({500, 60})
    ->Args({100, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
