// MT2DRESPONSE on a real Occam2D 3.0 run (577 x 32 nodes, 47 sites, TM at
// every frequency of its data file): the wait the results viewer imposes
// when an iteration has no response file. Argument: worker threads (the
// library reads QND_THREADS; 0 = every core).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "occam_run_writer.h"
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
        state.counters["data"] = o[0];
        state.counters["frequencies"] = o[1];
        state.counters["nodes"] = o[3];
        if (status < 0) {
            state.SkipWithError(("MT2DRESPONSE failed, status " + std::to_string(status)).c_str());
            break;
        }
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
// frequencies, TE and TM resistivity and phase: a conductive block (1 ohm-m)
// in a 100 ohm-m host, blocks of 2 x 2 mesh cells.
std::string write_synthetic_run(const std::filesystem::path& folder) {
    mt2d_runs::RunSetup s;
    for (int j = 0; j < 82; ++j) {
        const int pad = std::max(0, std::max(10 - j, j - 71));  // 10 padding columns a side
        s.widths.push_back(pad ? 200.0 * std::pow(1.4, pad) : 200.0);
    }
    for (double h = 20; s.heights.size() < 60; h *= 1.15) s.heights.push_back(h);
    s.block_columns = 2;
    s.layer_rows = 2;
    const auto y = mt2d_runs::node_positions(s.widths);
    std::vector<double> z{0.0};
    for (double h : s.heights) z.push_back(z.back() + h);
    s.log_rho = [y, z](double yc, double zc) {
        return yc > y[36] && yc < y[46] && zc > z[16] && zc < z[30] ? 0.0 : 2.0;
    };
    for (int i = 0; i < 15; ++i) s.sites.push_back(12 + 4 * i);
    for (int f = 0; f < 19; ++f) s.frequencies.push_back(1000.0 * std::pow(10.0, -0.25 * f));
    std::string error;
    return mt2d_runs::write_occam_run(folder, s, error);
}

void BM_Mt2dResponse83x61(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "bench_mt2d_83x61";
    const std::string iter = write_synthetic_run(folder);
    if (iter.empty()) {
        state.SkipWithError("the run folder could not be written");
        return;
    }
    const std::string resp = (folder / "resp").string();
    time_response(state, iter, resp);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Mt2dResponse83x61)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The size the solver's memory is held to: about 600 x 100 nodes (598
// columns, 98 rows, blocks of 2 x 2 cells), 40 sites, 10 frequencies, TE and TM; "peak_MB" is the
// process's peak resident memory after the run (run this benchmark alone
// to read it for this size: --benchmark_filter=600x100).
std::string write_large_run(const std::filesystem::path& folder) {
    mt2d_runs::RunSetup s;
    for (int j = 0; j < 598; ++j) {
        const int pad = std::max(0, std::max(12 - j, j - 585));
        s.widths.push_back(pad ? 50.0 * std::pow(1.5, pad) : 50.0);
    }
    for (double h = 5; s.heights.size() < 98; h *= 1.08) s.heights.push_back(h);
    s.block_columns = 2;  // 14,950 parameters: the mesh codes are 16-bit
    s.layer_rows = 2;
    const auto y = mt2d_runs::node_positions(s.widths);
    s.log_rho = [y](double yc, double zc) {
        return std::abs(yc - y[300]) < 2000.0 && zc > 300.0 && zc < 3000.0 ? 0.0 : 2.0;
    };
    for (int i = 0; i < 40; ++i) s.sites.push_back(100 + 10 * i);
    for (int f = 0; f < 10; ++f) s.frequencies.push_back(1000.0 * std::pow(10.0, -0.5 * f));
    std::string error;
    return mt2d_runs::write_occam_run(folder, s, error);
}

void BM_Mt2dResponse600x100(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "bench_mt2d_600x100";
    const std::string iter = write_large_run(folder);
    if (iter.empty()) {
        state.SkipWithError("the run folder could not be written");
        return;
    }
    const std::string resp = (folder / "resp").string();
    time_response(state, iter, resp);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Mt2dResponse600x100)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
