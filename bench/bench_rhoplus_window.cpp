// Run All of the rho+ inversion window over a line of 100 stations of 40
// frequencies (a three-layer earth whose middle layer changes along the
// line, 5 % resistivity and 2 degree phase errors): the 100 inversions
// themselves (station file, RHOPLUS, listing, the result read back, the
// graphs' and grid's values), and the whole Run All in the window with its
// pauses set to 0 (station made current, plan map, graphs and grid drawn).
// Run by hand: build/bin/bench_rhoplus_window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <complex>

#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/survey_state.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "output/rhoplus_inversion.h"
#include "output/state.h"
#include "reduction/state.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace {

constexpr int kStations = 100;
constexpr int kFrequencies = 40;
const QString kLine = QStringLiteral("1000N");

QString g_path;
frame::Form_main* g_form = nullptr;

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
    int status = 0;
    survey_db::create_database(path, status);
    auto& db = survey_db::survey_database;
    db.open(path);
    std::vector<float> f;
    for (int k = 0; k < kFrequencies; ++k)
        f.push_back(static_cast<float>(std::pow(10.0, -2.0 + k * 0.15)));
    survey_db::add_frequency_list(0, 0.0f, kFrequencies, f.data());
    std::vector<survey_db::StationLocation> locations;
    for (int s = 0; s < kStations; ++s) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(1, 0, kLine, station_value(s), loc);
        locations.push_back(loc);
    }
    db.exec("BEGIN");
    {
        auto header = db.prepare(
            "INSERT INTO FileTable (SurveyFile, LineNumber, Station, EventNumber, ReferenceType, "
            "ReductionType, SampleRate, DipoleLength) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        header.bind_all(QStringLiteral("bench.edi"), kLine, 0.0, 1, 0, 0, 32.0f, 50.0f);
        header.run();
    }
    for (int s = 0; s < kStations; ++s) {
        survey_db::ReadingValues v;
        v.resize(kFrequencies);
        const double middle = 5.0 + 20.0 * s / (kStations - 1);
        for (int k = 0; k < kFrequencies; ++k) {
            float rho = 0, phase = 0;
            earth(f[static_cast<size_t>(k)], middle, rho, phase);
            v.frequency(k) = f[static_cast<size_t>(k)];
            for (int field = 1; field <= 20; ++field) v.value(k, field) = 1.0f;
            const float values[4] = {rho, phase, 0.05f * rho, 2.0f};
            for (int q = 0; q < 4; ++q) v.value(k, q + 1) = v.value(k, q + 5) = values[q];
            v.flag(k, 1) = v.flag(k, 2) = 1;
        }
        auto row = [&](int file, int reduction, float rate) {
            survey_db::ReadingRow r;
            r.FileID = file;
            r.StationID = locations[static_cast<size_t>(s)].StationID;
            r.LocationID = locations[static_cast<size_t>(s)].LocationID;
            r.LineNumber = kLine;
            r.Station = station_value(s);
            r.EventNumber = reduction == 0 ? 1 : 0;
            r.ReductionType = reduction;
            r.DataType = QStringLiteral("ExHy");
            r.DipoleLength = 50.0f;
            r.SampleRate = rate;
            r.values = v;
            survey_db::insert_reading_row(r);
        };
        row(1, 0, 32.0f);
        row(-1, 1, 32.0f);
        row(-1, 2, 0.0f);
    }
    db.exec("COMMIT");
    db.close();
}

void open_survey() {
    main_window::reset_survey_state();
    survey_db::database_path = g_path;
    int status = 0;
    main_window::open_database(status);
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
        if (inverted != kStations) state.SkipWithError("a station was not inverted");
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
        if (display_data::current_selection.profile_column != kStations)
            state.SkipWithError("Run All did not reach the last station");
    }
    w->close();
}
BENCHMARK(BM_RunAllInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/user");
    qputenv("PELORIN_USER_FOLDER", (dir.path() + "/user").toLocal8Bit());
    qputenv("PELORIN_SETTINGS_FILE", (dir.path() + "/settings.ini").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    g_path = dir.path() + "/bench.mdb";
    build_survey(g_path);

    frame::Form_main form;
    g_form = &form;
    main_window::connect_form_main_handlers(form);
    main_window::connect_file_commands(form);
    main_window::Form_main_Load(form);
    form.resize(1400, 980);
    form.show();
    QApplication::processEvents();
    open_survey();
    if (display_data::current_selection.stations_on_line != kStations) {
        std::fprintf(stderr, "the survey did not open on its line\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int status = 0;
    main_window::close_database(status);
    return 0;
}
