// The set-up of a new Occam2D run for a line of 60 stations and 40
// frequencies, 25 m apart with a block width of 10 m (so the wider spacings
// get extra nodes): the conversion of every station's rows, the mesh and the
// writing of the run folder, without the pauses between the stations and
// without the rho+ fits (timed with the set-up window).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "occam/occam_setup.h"
#include "reduction/state.h"

namespace {

constexpr int kStations = 60;
constexpr int kFrequencies = 40;

struct Line {
    reduction::MasterFrequencyList master;
    std::vector<std::vector<RhoplusDataRow>> rows;
    std::vector<std::vector<std::int32_t>> places;
    std::vector<double> stations;
};

Line make_line() {
    Line line;
    line.master.count = kFrequencies;
    for (int m = 0; m < kFrequencies; ++m) {
        line.master.frequencies.push_back(static_cast<float>(std::pow(2.0, 13 - m * 0.5)));
        line.master.use_flags.push_back(1);
    }
    for (int s = 0; s < kStations; ++s) {
        line.stations.push_back(1000.0 + 25.0 * s + (s % 7 == 0 ? 10.0 : 0.0));
        std::vector<RhoplusDataRow> rows;
        std::vector<std::int32_t> places;
        for (int m = 0; m < kFrequencies; ++m) {
            const float rho = static_cast<float>(100.0 * (1.0 + 0.3 * std::sin(0.2 * m + s)));
            const float phase = static_cast<float>(45.0 + 10.0 * std::cos(0.15 * m - s));
            rows.push_back({line.master.frequencies[m], rho, rho * 0.05f, phase, 1.0f, 1.0f, 1.0f,
                            rho * 1.02f, phase + 0.5f});
            places.push_back(m);
        }
        line.rows.push_back(std::move(rows));
        line.places.push_back(std::move(places));
    }
    return line;
}

void BM_SetupRunOfALine(benchmark::State& state) {
    const Line line = make_line();
    QTemporaryDir folder;
    occam::OccamRunSettings settings;
    settings.folder = folder.path();
    settings.output_directory = QStringLiteral("run");
    settings.block_width = QStringLiteral("10");
    occam::OccamRunParameters p;
    if (!occam::check_occam_run_settings(settings, p).isEmpty()) {
        state.SkipWithError("entries refused");
        return;
    }
    occam::OccamRunReport report;
    for (auto _ : state) {
        std::vector<occam::OccamStationData> stations;
        for (int s = 0; s < kStations; ++s)
            stations.push_back(occam::occam_station_data(line.stations[s], line.rows[s],
                                                         line.places[s], line.master,
                                                         QStringLiteral("EyHx"), p));
        report = occam::write_occam_run(p, stations);
        if (!report.ok()) {
            state.SkipWithError(report.message.toStdString().c_str());
            break;
        }
    }
    state.counters["nodes"] = report.node_count;
    state.counters["columns"] = report.column_count;
    state.counters["rows"] = report.row_count;
    state.counters["parameters"] = report.parameter_count;
    state.counters["data"] = report.data_count;
}
BENCHMARK(BM_SetupRunOfALine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
