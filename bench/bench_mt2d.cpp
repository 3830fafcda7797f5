// MT2DRESPONSE on a real Occam2D 3.0 run (577 x 32 nodes, 47 sites, TM at
// every frequency of its data file): the wait the results viewer imposes
// when an iteration has no response file. Argument: worker threads (the
// library reads QND_THREADS; 0 = every core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "occam/formats/data_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/occam_text.h"
#include "qnd_numlib.h"

namespace {

// Times MT2DRESPONSE of `iter` into `resp` with the benchmark's argument as
// the number of worker threads (0 = every core).
void time_response(benchmark::State& state, const std::string& iter, const std::string& resp) {
    if (state.range(0) > 0)
        setenv("QND_THREADS", std::to_string(state.range(0)).c_str(), 1);
    else
        unsetenv("QND_THREADS");
    for (auto _ : state) {
        int o[5] = {0, 0, 0, 0, 0}, status = 0;
        MT2DRESPONSE(iter.data(), static_cast<int>(iter.size()), resp.data(),
                     static_cast<int>(resp.size()), &o[0], &o[1], &o[2], &o[3], &o[4], &status);
        if (status < 0) state.SkipWithError("MT2DRESPONSE failed");
        state.counters["data"] = o[0];
        state.counters["frequencies"] = o[1];
        state.counters["nodes"] = o[3];
    }
    unsetenv("QND_THREADS");
}

void BM_Mt2dResponseRealRun(benchmark::State& state) {
    const std::string iter = std::string(PELORIN_BENCH_DATA) + "/occam2d_run/ITER17.iter";
    const std::string resp =
        (std::filesystem::temp_directory_path() / "bench_mt2d_resp17.out").string();
    time_response(state, iter, resp);
    std::filesystem::remove(resp);
}
BENCHMARK(BM_Mt2dResponseRealRun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// A run of 83 x 61 nodes (82 columns, 60 rows), 15 sites and 19
// frequencies, TE and TM resistivity and phase: a conductive block in a
// 100 ohm-m host, blocks of 2 x 2 mesh cells.
std::string write_synthetic_run(const std::filesystem::path& folder) {
    namespace of = occam::formats;
    std::filesystem::create_directories(folder);
    std::vector<double> widths, heights;
    for (int j = 0; j < 82; ++j) {
        const int pad = std::max(0, std::max(10 - j, j - 71));  // 10 padding columns a side
        widths.push_back(pad ? 200.0 * std::pow(1.4, pad) : 200.0);
    }
    for (double h = 20; heights.size() < 60; h *= 1.15) heights.push_back(h);
    std::string error;
    of::write_file_bytes((folder / "mesh").string(), of::format_mesh_file(true, widths, heights, {}),
                         error);
    std::vector<double> y{0.0}, z{0.0};
    for (double w : widths) y.push_back(y.back() + w);
    for (double h : heights) z.push_back(z.back() + h);
    std::string model = "Format:           OCCAM2MTMOD_1.0\r\nModel Name:       bench\r\n"
                        "Description:      bench\r\nMesh File:        mesh\r\n"
                        "Mesh Type:        PW2D\r\nStatics File:     none\r\n"
                        "Prejudice File:   none\r\nBinding Offset:   " +
                        of::format_shortest(y[2]) + "\r\nNum Layers:       30\r\n";
    std::vector<double> values;
    for (int l = 0; l < 30; ++l) {
        model += "2 41\r\n";
        for (int b = 0; b < 41; ++b) {
            model += "2 ";
            const bool block = b >= 18 && b <= 22 && l >= 8 && l <= 14;
            values.push_back(block ? 0.0 : 2.0);
        }
        model += "\r\n";
    }
    model += "Number Exceptions: 0\r\n";
    of::write_file_bytes((folder / "model").string(), model, error);
    of::DataFile data;
    data.title = "bench";
    for (int i = 0; i < 15; ++i) {
        data.site_names.push_back("S" + std::to_string(i + 1));
        data.offsets.push_back(y[12 + 4 * i]);
    }
    for (int f = 0; f < 19; ++f) data.frequencies.push_back(1000.0 * std::pow(10.0, -0.25 * f));
    for (int i = 1; i <= 15; ++i)
        for (int f = 1; f <= 19; ++f)
            for (int t : {1, 2, 5, 6}) data.records.push_back({i, f, t, t == 2 || t == 6 ? 45.0 : 2.0, 1.0});
    of::write_file_bytes((folder / "data").string(), of::format_data_file(data), error);
    std::string iter = "Format:             OCCAMITER_FLEX\r\nDescription:        bench\r\n"
                       "Model File:         model\r\nData File:          data\r\n"
                       "Date/Time:          none\r\nIterations to run:  1\r\n"
                       "Target Misfit:      1.0\r\nRoughness Type:     1\r\n"
                       "Debug Level:        1\r\nIteration:          1\r\n"
                       "Lagrange Value:     1.0\r\nRoughness Value:    1.0\r\n"
                       "Misfit Value:       1.0\r\nMisfit Reached:     0\r\n"
                       "Param Count:        " + std::to_string(values.size()) + "\r\n";
    for (double v : values) iter += of::format_shortest(v) + "\r\n";
    of::write_file_bytes((folder / "iter").string(), iter, error);
    return (folder / "iter").string();
}

void BM_Mt2dResponse83x61(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "bench_mt2d_83x61";
    const std::string iter = write_synthetic_run(folder);
    const std::string resp = (folder / "resp").string();
    time_response(state, iter, resp);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Mt2dResponse83x61)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
