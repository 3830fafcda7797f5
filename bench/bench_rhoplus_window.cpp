// Run All of the rho+ inversion window over a line of 100 stations of 40
// frequencies (a three-layer earth whose middle layer changes along the
// line, 5 % resistivity and 2 degree phase errors): the 100 inversions
// themselves (station file, RHOPLUS, listing, the result read back, the
// graphs' and grid's values), and the whole Run All in the window with its
// pauses set to 0 (station made current, plan map, graphs and grid drawn).
// Run by hand: build/bin/bench_rhoplus_window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <cmath>
#include <complex>
#include <cstdio>

#include "bench_fixture.h"
#include "display_data/state.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "output/rhoplus_inversion.h"
#include "output/state.h"
#include "reduction/state.h"

namespace {

constexpr int kStations = 100;
constexpr int kFrequencies = 40;
const QString kLine = QStringLiteral("1000N");

QString g_path;

double station_value(int s) { return 100.0 + 50.0 * s; }

// Apparent resistivity and phase of 100 ohm-m over `middle` ohm-m over
// 1000 ohm-m (500 m and 2000 m).
void earth(double f, double middle, float& rho, float& phase) {
    using cd = std::complex<double>;
    const double pi = 3.14159265358979323846, mu0 = 4e-7 * pi, w = 2 * pi * f;
    const double res[3] = {100, middle, 1000}, h[2] = {500, 2000};
    cd z = std::sqrt(cd(0, w * mu0 * res[2]));
    for (int j = 1; j >= 0; --j) {
        const cd zeta = std::sqrt(cd(0, w * mu0 * res[j]));
        const cd t = std::tanh(std::sqrt(cd(0, w * mu0 / res[j])) * h[j]);
        z = zeta * (z + zeta * t) / (zeta + z * t);
    }
    rho = static_cast<float>(std::norm(z) / (w * mu0));
    phase = static_cast<float>(std::arg(z) * 180 / pi);
}

void build_survey(const QString& path) {
    const std::vector<float> f = bench_fixture::log_frequencies(kFrequencies, -2.0, 0.15);
    std::vector<double> stations;
    for (int s = 0; s < kStations; ++s) stations.push_back(station_value(s));
    std::vector<survey_db::StationLocation> locations;
    auto add_stations = [&] { locations = bench_fixture::add_line_stations(kLine, stations); };
    auto add_rows = [&] {
        for (int s = 0; s < kStations; ++s) {
            survey_db::ReadingValues v = bench_fixture::blank_values(f);
            const double middle = 5.0 + 20.0 * s / (kStations - 1);
            for (int k = 0; k < kFrequencies; ++k) {
                float rho = 0, phase = 0;
                earth(f[static_cast<size_t>(k)], middle, rho, phase);
                const float values[4] = {rho, phase, 0.05f * rho, 2.0f};
                for (int q = 0; q < 4; ++q) v.value(k, q + 1) = v.value(k, q + 5) = values[q];
            }
            const bench_fixture::RowPlace at{locations[static_cast<size_t>(s)], kLine,
                                             station_value(s), QStringLiteral("ExHy")};
            bench_fixture::insert_reading(at, 1, 1, 0, 32.0f, v);
            bench_fixture::insert_reading(at, -1, 0, 1, 32.0f, v);
            bench_fixture::insert_reading(at, -1, 0, 2, 0.0f, v);
        }
    };
    bench_fixture::write_survey(path, f, kLine, add_stations, add_rows);
}

// The 100 inversions of the line as Run All makes them, without the window.
void BM_RhoplusLineInversions(benchmark::State& state) {
    output::RhoplusStationKey key;
    key.database_path = g_path;
    key.line = kLine;
    key.reference_type = 0;
    key.data_type = QStringLiteral("ExHy");
    key.dipole_length = 50.0f;
    for (int s = 0; s < kStations; ++s) key.line_stations.push_back(station_value(s));
    int inverted = 0;
    for (auto _ : state) {
        inverted = 0;
        for (int s = 0; s < kStations; ++s) {
            key.station = station_value(s);
            const output::RhoplusInversion run = output::invert_rhoplus_station(
                key, output::rhoplus_settings, reduction::master_frequencies,
                output::rhoplus_exchange);
            const output::RhoplusView view =
                output::rhoplus_view(run, output::rhoplus_exchange, reduction::master_frequencies,
                                     output::current_station_graph_ranges());
            benchmark::DoNotOptimize(view.grid.data());
            if (run.outcome == output::RhoplusOutcome::inverted) ++inverted;
        }
        if (inverted != kStations) {
            state.SkipWithError("a station was not inverted");
            break;
        }
    }
    state.counters["stations"] = inverted;
}
BENCHMARK(BM_RhoplusLineInversions)->Unit(benchmark::kMillisecond)->Iterations(5);

// Run All in the window, pauses 0 ms: every station made current in the
// main window, the plan map drawn, inverted and drawn in the window.
void BM_RunAllInTheWindow(benchmark::State& state) {
    output::Form_rhoplus_inversion* w = output::show_rhoplus_inversion_window();
    w->pause_ms = 0;
    for (auto _ : state) {
        w->Command_run_all->click();
        if (display_data::current_selection.profile_column != kStations) {
            state.SkipWithError("Run All did not reach the last station");
            break;
        }
    }
    w->close();
}
BENCHMARK(BM_RunAllInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_fixture::read_flags(argc, argv)) return 1;
    bench_fixture::Session session(argc, argv);
    g_path = session.survey_path;
    build_survey(g_path);

    bench_fixture::MainWindow window;
    bench_fixture::open_survey(g_path);
    if (display_data::current_selection.stations_on_line != kStations) {
        std::fprintf(stderr, "the survey did not open on its line\n");
        return 1;
    }

    bench_fixture::run_benchmarks();
    bench_fixture::close_survey();
    return 0;
}
