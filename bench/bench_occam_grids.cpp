// Grids of a result and the topography mask on the real Occam2D run (577 x
// 32 nodes, 3752 parameters, iteration 17).
//   BM_GridRealRunLastIteration: its model sampled onto the grid of the
//     viewer's default depth, 2000 m (1160 x 1000 nodes of 2 m); target
//     under 1 s.
//   BM_WriteRealRunGrids/<depth>: every file of "Write Geosoft Grid" (table,
//     two sampled grids, two smooth grids of the numerical library's
//     minimum-curvature gridding) down to 300 m and to 2000 m; the smoothing
//     dominates, and the 2000 m case runs once.
//   BM_TopoMaskRealMesh: the ground at every node line from a spline through
//     41 topography points, and the mesh's code rows masked.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "occam/result_grids.h"
#include "occam/results_run.h"
#include "occam/topo_mask.h"

namespace {

struct RealRun {
    QTemporaryDir dir;
    occam::OccamRun run;
    std::vector<double> values;
    bool ok = false;
};

RealRun& real_run() {
    static RealRun r;
    if (r.ok) return r;
    const QDir source(QStringLiteral(PELORIN_BENCH_DATA) + "/occam2d_run");
    for (const QString& f : source.entryList(QDir::Files))
        QFile::copy(source.filePath(f), r.dir.path() + "/" + f);
    occam::RunOpening opening = occam::open_occam_run(r.dir.path() + "/Startup");
    if (!opening.ok) return r;
    r.run = std::move(opening.run);
    occam::IterationValues it = occam::read_iteration_values(r.run, QStringLiteral("ITER17.iter"));
    r.values = std::move(it.values);
    r.ok = it.ok;
    return r;
}

void BM_GridRealRunLastIteration(benchmark::State& state) {
    RealRun& r = real_run();
    if (!r.ok) return state.SkipWithError("the real run could not be read");
    for (auto _ : state) {
        const occam::ResultGrid grid =
            occam::sample_result_grid(r.run.mesh, r.run.model, r.values, 2000);
        if (grid.geometry.nx != 1160 || grid.geometry.nz != 1000) {
            state.SkipWithError("wrong grid");
            break;
        }
        benchmark::DoNotOptimize(grid.values.data());
    }
    state.counters["nodes"] = 1160.0 * 1000.0;
}
BENCHMARK(BM_GridRealRunLastIteration)->Unit(benchmark::kMillisecond);

void BM_WriteRealRunGrids(benchmark::State& state) {
    RealRun& r = real_run();
    if (!r.ok) return state.SkipWithError("the real run could not be read");
    const QString depth = QString::number(state.range(0));
    for (auto _ : state) {
        const occam::GridWriteReport report =
            occam::write_result_grids(r.run, QStringLiteral("ITER17.iter"), r.values, depth);
        if (!report.all_written()) {
            state.SkipWithError("not every file was written");
            break;
        }
    }
}
BENCHMARK(BM_WriteRealRunGrids)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteRealRunGrids)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TopoMaskRealMesh(benchmark::State& state) {
    RealRun& r = real_run();
    if (!r.ok) return state.SkipWithError("the real run could not be read");
    QByteArray text = "Station Elevation\n";
    for (int k = 0; k <= 40; ++k) {
        const double x = -700 + 3700.0 * k / 40, t = (x - 1150) / 1850;
        text += "P " + QByteArray::number(x) + " " + QByteArray::number(60 * (1 - t * t)) + "\n";
    }
    const occam::TopoReading reading =
        occam::read_locations_text(text, occam::TopoReadSettings{}, QStringLiteral("hill"));
    occam::TopoSpline spline;
    QString error;
    if (!occam::fit_topo_spline(reading, spline, error)) return state.SkipWithError("no spline");
    for (auto _ : state) {
        occam::GroundSurface ground;
        occam::ground_surface(spline, r.run.mesh.node_positions, ground, error);
        const occam::MeshCodeRows rows =
            occam::mask_code_rows(r.run.mesh, ground, occam::kTriangularMask);
        benchmark::DoNotOptimize(occam::free_block_count(r.run.model, rows));
    }
}
BENCHMARK(BM_TopoMaskRealMesh)->Unit(benchmark::kMillisecond);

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
