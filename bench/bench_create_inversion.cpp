// Create Inversion of the Occam2D set-up on a line of 60 stations with 40
// frequencies, in the main window (offscreen, 1400 x 980 pixels):
// every station made current and drawn with the plan map, fitted with
// rho+, its rows converted, then the mesh and the run folder written.
// The pauses between the steps are left out (the walk is given no pause);
// everything else of the run is measured. Target: under 3 s.
// Run by hand: build/bin/bench_create_inversion.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "bench_fixture.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/occam/occam_setup_run.h"
#include "occam/occam_setup.h"
#include "outside/dialogs.h"

namespace {

constexpr int kStations = 60;
constexpr int kFrequencies = 40;
const char* const kComponents[] = {"ExHy", "EyHx"};

QString g_path;
QString g_runs;

// A smooth sounding of a conductor under a resistive cover that deepens
// along the line: the resistivity falls from about 300 to 30 ohm-m towards
// low frequencies, the phase rises above 45 degrees where it falls.
survey_db::ReadingValues sounding(const std::vector<float>& f, int station) {
    survey_db::ReadingValues v = bench_fixture::blank_values(f);
    const double centre = 1.0 - 0.02 * station;  // log10 of the turning frequency
    for (int k = 0; k < kFrequencies; ++k) {
        const double x = std::log10(f[static_cast<size_t>(k)]) - centre;
        v.value(k, 1) = static_cast<float>(std::pow(10.0, 1.5 + 0.5 * std::tanh(x)));
        v.value(k, 2) = static_cast<float>(45.0 + 15.0 / std::cosh(x));
        v.value(k, 3) = v.value(k, 1) * 0.03f;
        v.value(k, 4) = 1.0f;
    }
    return v;
}

// The line's rows written straight into the tables: one reading, its
// average and its merge per station and component.
void build_survey(const QString& path) {
    const std::vector<float> f = bench_fixture::log_frequencies(kFrequencies, -2.0, 0.15);
    std::vector<double> stations;
    for (int s = 0; s < kStations; ++s) stations.push_back(100.0 + 50.0 * s);
    std::vector<survey_db::StationLocation> locations;
    auto add_stations = [&] {
        locations = bench_fixture::add_line_stations(QStringLiteral("500N"), stations);
    };
    auto add_rows = [&] {
        for (int s = 0; s < kStations; ++s) {
            bench_fixture::RowPlace at;
            at.location = locations[static_cast<size_t>(s)];
            at.line = QStringLiteral("500N");
            at.station = stations[static_cast<size_t>(s)];
            for (const char* comp : kComponents) {
                at.component = QLatin1String(comp);
                bench_fixture::insert_reading(at, 1, 1, 0, 32.0f, sounding(f, s));
                bench_fixture::insert_reading(at, -1, 0, 1, 32.0f, sounding(f, s));
                bench_fixture::insert_reading(at, -1, 0, 2, 0.0f, sounding(f, s));
            }
        }
    };
    bench_fixture::write_survey(path, f, QStringLiteral("500N"), add_stations, add_rows);
}

void BM_CreateInversion(benchmark::State& state) {
    occam::OccamRunSettings entries;
    entries.folder = g_runs;
    entries.output_directory = QStringLiteral("line500");
    entries.description = QStringLiteral("Line 500N");
    occam::OccamRunParameters p;
    const QString refused = occam::check_occam_run_settings(entries, p);
    if (!refused.isEmpty()) {
        state.SkipWithError(refused.toStdString().c_str());
        return;
    }
    occam::OccamRunReport report;
    for (auto _ : state) {
        // Back to the line's first station, as the user would start.
        state.PauseTiming();
        display_data::current_selection.station_row = 0;
        displays::select_current_reading(1);
        state.ResumeTiming();
        outside::dialog_script().message_answers.push_back(outside::vbOK);
        report = occam::run_occam_setup(p, {});
        if (!report.ok()) {
            state.SkipWithError(report.message.toStdString().c_str());
            break;
        }
    }
    state.counters["nodes"] = report.node_count;
    state.counters["stations"] = report.station_count;
    state.counters["data"] = report.data_count;
    state.counters["columns"] = report.column_count;
    state.counters["rows"] = report.row_count;
    state.counters["blocks"] = report.block_count;
    state.counters["parameters"] = report.parameter_count;
}

BENCHMARK(BM_CreateInversion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_fixture::read_flags(argc, argv)) return 1;
    bench_fixture::Session session(argc, argv);
    g_path = session.survey_path;
    g_runs = session.own.path() + "/runs";
    QDir().mkpath(g_runs);
    build_survey(g_path);

    bench_fixture::MainWindow window;
    bench_fixture::open_survey(g_path);
    // The closing message is answered, never shown.
    outside::begin_dialog_script();

    bench_fixture::run_benchmarks();
    outside::end_dialog_script();
    bench_fixture::close_survey();
    return 0;
}
