// Reading the files of a real Occam2D 3.0 run (577 x 32 nodes, 3752
// parameters, 1391 data): what the results viewer pays per iteration shown.
#include <benchmark/benchmark.h>

#include <string>

#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/response_file.h"

using namespace occam::formats;

namespace {

// Callers run this before their loops, so the timed parts parse bytes already in memory and no
// disk reading is measured.
std::string run_file(const char* name) {
    std::string bytes, error;
    read_file_bytes(std::string(PELORIN_BENCH_DATA) + "/occam2d_run/" + name, bytes, error);
    return bytes;
}

// Times three parsers and the step that joins their results: the geometry is built from the model,
// the mesh and the site offsets of the data file.
void BM_MeshModelAndSites(benchmark::State& state) {
    const std::string mesh_bytes = run_file("Occam2DMesh");
    const std::string model_bytes = run_file("Occam2DModel");
    const std::string data_bytes = run_file("OccamDataFile.dat");
    for (auto _ : state) {
        // Made anew in each pass, so messages do not pile up over the iterations.
        Report report;
        DataFile data;
        MeshFile mesh;
        ModelFile model;
        ModelGeometry geometry;
        // Only data.offsets is used further on, so reading stops at the Sites level.
        parse_data_file(data_bytes, "data", DataReadLevel::Sites, data, report);
        parse_mesh_file(mesh_bytes, "mesh", mesh, report);
        parse_model_file(model_bytes, "model", model, report);
        // The one check of the pass: if the geometry cannot be built, the benchmark stops with the
        // report's text as its error.
        if (!build_model_geometry(model, mesh, data.offsets, "model", geometry, report)) {
            state.SkipWithError(report.text().c_str());
            break;
        }
        // Keeps the compiler from dropping work whose result is otherwise unused.
        benchmark::DoNotOptimize(geometry.blocks.data());
    }
}
BENCHMARK(BM_MeshModelAndSites)->Unit(benchmark::kMillisecond);

void BM_IterationWithValues(benchmark::State& state) {
    const std::string bytes = run_file("ITER17.iter");
    for (auto _ : state) {
        IterationFile it;
        Report report;
        parse_iteration_file(bytes, "ITER17.iter", true, it, report);
        benchmark::DoNotOptimize(it.values.data());
    }
}
BENCHMARK(BM_IterationWithValues)->Unit(benchmark::kMillisecond);

// The data file's header is parsed once, outside the loop, and handed by pointer to each parse of
// the response, so the time is that of the response alone. The header must outlive the loop.
void BM_HeaderlessResponse(benchmark::State& state) {
    const std::string data_bytes = run_file("OccamDataFile.dat");
    const std::string bytes = run_file("RESP17.resp");
    DataFile header;
    Report report;
    parse_data_file(data_bytes, "data", DataReadLevel::Header, header, report);
    for (auto _ : state) {
        ResponseFile response;
        parse_response_file(bytes, "RESP17.resp", &header, response, report);
        benchmark::DoNotOptimize(response.values.data());
    }
}
BENCHMARK(BM_HeaderlessResponse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
