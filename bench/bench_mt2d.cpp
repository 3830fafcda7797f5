// MT2DRESPONSE on a real Occam2D 3.0 run (577 x 32 nodes, 47 sites, TM at
// every frequency of its data file): the wait the results viewer imposes
// when an iteration has no response file. Argument: worker threads (the
// library reads QND_THREADS; 0 = every core).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qnd_numlib.h"

namespace {

void BM_Mt2dResponseRealRun(benchmark::State& state) {
    const std::string iter = std::string(PELORIN_BENCH_DATA) + "/occam2d_run/ITER17.iter";
    const std::string resp =
        (std::filesystem::temp_directory_path() / "bench_mt2d_resp17.out").string();
    if (state.range(0) > 0)
        setenv("QND_THREADS", std::to_string(state.range(0)).c_str(), 1);
    else
        unsetenv("QND_THREADS");
    for (auto _ : state) {
        int o[5] = {0, 0, 0, 0, 0}, status = 0;
        MT2DRESPONSE(iter.data(), static_cast<int>(iter.size()), resp.data(),
                     static_cast<int>(resp.size()), &o[0], &o[1], &o[2], &o[3], &o[4], &status);
        if (status < 0) state.SkipWithError("MT2DRESPONSE failed");
        state.counters["frequencies"] = o[1];
    }
    unsetenv("QND_THREADS");
    std::filesystem::remove(resp);
}
BENCHMARK(BM_Mt2dResponseRealRun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
