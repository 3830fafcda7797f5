// Import throughput: reading one realistic EDI MT, fixed-column or EM1DFM
// file, whole import runs of EDI MT and EDI spectra files into a new
// survey with the averaging and merging that follow, and a line of real
// CSAMT files imported into a new survey and imported again.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "edi_fixture.h"
#include "import/edi_mt.h"
#include "import/edi_spectra.h"
#include "import/em1dfm.h"
#include "import/fixed_column.h"
#include "import/import_run.h"
#include "import/state.h"
#include "outside/settings_store.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

// An EDI spectra file as a remote-reference instrument writes it: head,
// seven channel definitions (the last two the remote H), one section of
// `nfreq` blocks of 49 cross powers, seven values a line. The channels
// follow a 100 ohm-m earth with a little noise on each.
QByteArray realistic_spectra_edi(int nfreq, int site) {
    using cd = std::complex<double>;
    QByteArray t;
    t += ">HEAD\n  DATAID=\"S" + QByteArray::number(site) +
         "\"\n  ACQBY=\"CREW\"\n  ACQDATE=07/28/14\n  FILEDATE=08/01/14\n  LAT=-22:49:25.4\n"
         "  LONG=139:17:40.9\n  ELEV=158\n  EMPTY=1.0E+32\n\n>INFO\n  REMOTE SITE R1\n\n"
         ">=DEFINEMEAS\n  MAXCHAN=7\n  REFLAT=-22:49:25.4\n  REFLONG=139:17:40.9\n  REFELEV=158\n"
         ">HMEAS ID=05371.0537 CHTYPE=HX X=8.5 Y=8.5 AZM=0\n"
         ">HMEAS ID=05372.0537 CHTYPE=HY X=-8.5 Y=8.5 AZM=90\n"
         ">HMEAS ID=05373.0537 CHTYPE=HZ X=21.2 Y=-21.2 AZM=0\n"
         ">EMEAS ID=05374.0537 CHTYPE=EX X=-50.0 Y=0.0 X2=50.0 Y2=0.0\n"
         ">EMEAS ID=05375.0537 CHTYPE=EY X=0.0 Y=-50.0 X2=0.0 Y2=50.0\n"
         ">HMEAS ID=05376.0537 CHTYPE=HX X=8.5 Y=45008.5 AZM=0\n"
         ">HMEAS ID=05377.0537 CHTYPE=HY X=-8.5 Y=45008.5 AZM=90\n\n"
         ">=SPECTRASECT\n  SECTID=\"S" +
         QByteArray::number(site) + "\"\n  NCHAN=7\n  NFREQ=" + QByteArray::number(nfreq) +
         "\n  MAXBLKS=" + QByteArray::number(nfreq) +
         "\n  // 7\n  05371.0537\n  05372.0537\n  05373.0537\n  05374.0537\n  05375.0537\n"
         "  05376.0537\n  05377.0537\n\n";
    for (int i = 0; i < nfreq; ++i) {
        const double f = 320.0 * std::pow(10.0, -i * 5.0 / nfreq);
        const cd zxy = std::polar(std::sqrt(100.0 * 5.0 * f), 0.785398);
        const cd a[7] = {1.0, 0.3, 0.05, 0.1 * zxy, -zxy, 1.0, 0.3};  // share of source 1
        const cd b[7] = {0.0, 0.9, -0.1, zxy, -0.1 * zxy, 0.0, 0.9};  // share of source 2
        const double noise[7] = {0.05, 0.05, 0.01, 0.02, 0.02, 0.1, 0.1};
        t += ">SPECTRA  FREQ=" + QByteArray::number(f, 'E', 3) +
             " ROTSPEC=0 BW=8.0000E+01 AVGT=3.6580E+03 // 49\n";
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                auto cross = [&](int p, int q) {
                    return a[p] * std::conj(a[q]) + b[p] * std::conj(b[q]);
                };
                const double v = r == c  ? cross(r, r).real() * (1 + noise[r])
                                 : r > c ? cross(r, c).real()
                                         : cross(c, r).imag();
                t += ' ' + QByteArray::number(v * 1e-6, 'E', 5).rightJustified(12);
            }
            t += '\n';
        }
    }
    return t;
}

void BM_read_edi_mt(benchmark::State& state) {
    const QByteArray bytes = bench::realistic_edi(static_cast<int>(state.range(0)), 1);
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

// Makes and opens the new survey number `run` in `dir`; false when it
// could not be made.
bool new_survey(const QTemporaryDir& dir, int run) {
    survey_db::reset_survey_db_state();
    survey_db::database_path = dir.filePath(QStringLiteral("survey%1.mdb").arg(run));
    int status = 0;
    survey_db::create_database(survey_db::database_path, status);
    const QString err = survey_db::open_database(survey_db::database_path);
    return status == 0 && err.isEmpty();
}

// Every one of `files` files imported without problems; what the importer
// chose (the channels of a spectra file) is no problem. Otherwise the
// benchmark is skipped with the fault and false returned.
bool imported_cleanly(benchmark::State& state, const importer::ImportRunResult& result, int files) {
    std::string fault;
    if (result.imported != files || result.failed != 0) fault = "not every file was imported";
    for (const auto& report : result.reports)
        if (fault.empty() && !report.problems.empty())
            fault = "a file was imported with problems: " + report.first_problem().toStdString();
    if (fault.empty()) return true;
    state.SkipWithError(fault.c_str());
    return false;
}

// A whole import run of `files` files of `nfreq` frequencies into a new
// survey, averaging and merging included. Each file is one station.
void import_run(benchmark::State& state,
                const std::function<QByteArray(int nfreq, int site)>& make) {
    const int files = static_cast<int>(state.range(0));
    const int nfreq = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    outside::set_settings_file(dir.filePath("settings.ini"));
    importer::listed_files.clear();
    for (int k = 0; k < files; ++k) {
        const QString name = QStringLiteral("site%1.edi").arg(k, 4, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(make(nfreq, k));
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
        if (!new_survey(dir, run++)) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        importer::current_file_header.ReferenceType = 0;
        importer::current_file_header.ReductionType = 0;
        state.ResumeTiming();

        const auto result = importer::run_import(1, settings);

        state.PauseTiming();
        // After a skip the loop ends with the timer left paused.
        if (!imported_cleanly(state, result, files)) break;
        state.counters["averaged"] = result.averaged;
        state.counters["merged"] = result.merged;
        state.ResumeTiming();
    }
    survey_db::reset_survey_db_state();
    state.SetItemsProcessed(state.iterations() * files);  // files
}
void BM_import_run(benchmark::State& state) { import_run(state, bench::realistic_edi); }
BENCHMARK(BM_import_run)
    ->Args({500, 60})
    ->Args({100, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// 200 spectra files of 40 frequencies, seven channels with remote
// reference: to be done in under 4 s.
void BM_import_spectra_run(benchmark::State& state) { import_run(state, realistic_spectra_edi); }
BENCHMARK(BM_import_spectra_run)->Args({200, 40})->Unit(benchmark::kMillisecond)->Iterations(3);

// A CSAMT line of `files` soundings: the six real files of
// tests/data/edi_csamt_line in turn, each under the name "sNNNNN.edi" of
// its station (0, 10, 20, ...), listed for an import on line 100N with the
// station cut from the name (columns 2 to 6) and sample rate 1.
struct CsamtLine {
    QTemporaryDir dir;
    importer::ImportRunSettings settings;

    explicit CsamtLine(int files) {
        outside::set_settings_file(dir.filePath("settings.ini"));
        std::vector<QByteArray> soundings;
        for (const char* name : {"csa100", "csa150", "csa200", "csa250", "csa300", "csa400"}) {
            QFile f(QStringLiteral(PELORIN_BENCH_DATA "/edi_csamt_line/%1.edi")
                        .arg(QLatin1String(name)));
            if (f.open(QIODevice::ReadOnly)) soundings.push_back(f.readAll());
        }
        importer::listed_files.clear();
        if (soundings.size() != 6) return;  // the run then fails and says so
        for (int k = 0; k < files; ++k) {
            const QString name = QStringLiteral("s%1.edi").arg(10 * k, 5, 10, QLatin1Char('0'));
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(soundings[static_cast<size_t>(k) % soundings.size()]);
            importer::listed_files.push_back({dir.path(), name});
        }
        importer::file_name_decode_rules[importer::row_line] = {false, 0, 0, "100N"};
        importer::file_name_decode_rules[importer::row_station] = {true, 2, 5, QString()};
        importer::file_name_decode_rules[importer::row_event] = {false, 0, 0, "0"};
        importer::file_name_decode_rules[importer::row_sample_rate] = {false, 0, 0, "1"};
        settings.import_directory = dir.path();
    }
    ~CsamtLine() { survey_db::reset_survey_db_state(); }

    // Imports the line as reference type `reference_type` into the open
    // survey; false (the benchmark skipped) when a file was not imported
    // cleanly.
    bool import(benchmark::State& state, int reference_type) {
        importer::current_file_header.ReferenceType = reference_type;
        importer::current_file_header.ReductionType = 0;
        const auto result = importer::run_import(1, settings);
        return imported_cleanly(state, result, static_cast<int>(importer::listed_files.size()));
    }
};

// The CSAMT line imported into a new survey (`again`: imported first, not
// timed, and then again as Remote Referenced, every file replacing its
// earlier readings).
void time_csamt_import(benchmark::State& state, bool again) {
    CsamtLine line(static_cast<int>(state.range(0)));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!new_survey(line.dir, run++)) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        if (again && !line.import(state, 0)) break;
        state.ResumeTiming();
        if (!line.import(state, again ? 1 : 0)) break;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));  // files
}

// An import is to cost in proportion to its files: 1000 files at most 2.25
// times 500.
void BM_csamt_first_import(benchmark::State& state) { time_csamt_import(state, false); }
BENCHMARK(BM_csamt_first_import)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Importing the same files again is to cost at most twice their first
// import.
void BM_csamt_import_again(benchmark::State& state) { time_csamt_import(state, true); }
BENCHMARK(BM_csamt_import_again)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
