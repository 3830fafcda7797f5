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

#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/survey_state.h"
#include "gui/occam/occam_setup_run.h"
#include "occam/occam_setup.h"
#include "outside/dialogs.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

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
    survey_db::ReadingValues v;
    v.resize(kFrequencies);
    const double centre = 1.0 - 0.02 * station;  // log10 of the turning frequency
    for (int k = 0; k < kFrequencies; ++k) {
        const double x = std::log10(f[static_cast<size_t>(k)]) - centre;
        v.frequency(k) = f[static_cast<size_t>(k)];
        for (int field = 1; field <= 20; ++field) v.value(k, field) = 1.0f;
        v.value(k, 1) = static_cast<float>(std::pow(10.0, 1.5 + 0.5 * std::tanh(x)));
        v.value(k, 2) = static_cast<float>(45.0 + 15.0 / std::cosh(x));
        v.value(k, 3) = v.value(k, 1) * 0.03f;
        v.value(k, 4) = 1.0f;
        v.flag(k, 1) = v.flag(k, 2) = 1;
    }
    return v;
}

// The line's rows written straight into the tables: one reading, its
// average and its merge per station and component.
void build_survey(const QString& path) {
    int status = 0;
    survey_db::create_database(path, status);
    auto& db = survey_db::survey_database;
    db.open(path);
    db.exec("PRAGMA synchronous=OFF");
    std::vector<float> f;
    for (int k = 0; k < kFrequencies; ++k)
        f.push_back(static_cast<float>(std::pow(10.0, -2.0 + k * 0.15)));
    survey_db::add_frequency_list(0, 0.0f, kFrequencies, f.data());
    std::vector<survey_db::StationLocation> locations;
    for (int s = 0; s < kStations; ++s) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(1, 0, QStringLiteral("500N"), 100.0 + 50.0 * s, loc);
        locations.push_back(loc);
    }
    db.exec("BEGIN");
    {
        auto header = db.prepare(
            "INSERT INTO FileTable (SurveyFile, LineNumber, Station, EventNumber, ReferenceType, "
            "ReductionType, SampleRate, DipoleLength) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        header.bind_all(QStringLiteral("bench.edi"), QStringLiteral("500N"), 0.0, 1, 0, 0, 32.0f,
                        50.0f);
        header.run();
    }
    for (int s = 0; s < kStations; ++s) {
        const auto& loc = locations[static_cast<size_t>(s)];
        for (const char* comp : kComponents) {
            auto row = [&](int file, int reduction, float rate) {
                survey_db::ReadingRow r;
                r.FileID = file;
                r.StationID = loc.StationID;
                r.LocationID = loc.LocationID;
                r.LineNumber = QStringLiteral("500N");
                r.Station = 100.0 + 50.0 * s;
                r.EventNumber = reduction == 0 ? 1 : 0;
                r.ReductionType = reduction;
                r.DataType = QLatin1String(comp);
                r.DipoleLength = 50.0f;
                r.SampleRate = rate;
                r.values = sounding(f, s);
                survey_db::insert_reading_row(r);
            };
            row(1, 0, 32.0f);
            row(-1, 1, 32.0f);
            row(-1, 2, 0.0f);
        }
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
    g_runs = dir.path() + "/runs";
    QDir().mkpath(g_runs);
    build_survey(g_path);

    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    main_window::connect_file_commands(form);
    main_window::Form_main_Load(form);
    form.resize(1400, 980);
    form.show();
    QApplication::processEvents();
    open_survey();
    // The closing message is answered, never shown.
    outside::begin_dialog_script();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    outside::end_dialog_script();
    int status = 0;
    main_window::close_database(status);
    return 0;
}
