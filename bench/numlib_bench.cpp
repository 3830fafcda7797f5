// LL2EN throughput (points per second) and MINC of 2,000 points onto
// 200 x 100 nodes (target: under 0.5 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qnd_numlib.h"

namespace {

void BM_LL2EN(benchmark::State& state) {
    // UTM zone 55 on GRS80.
    int datum = 12, projection = 2, hemisphere = 2;
    // The central meridian of zone 1 is -177, so with zones 6 degrees wide zone 55 is centred on
    // -177 + 54 * 6 = 147, the middle of the longitudes drawn below.
    double lon0 = -177, lat0 = 0, p1 = 0, p2 = 0, fe = 500000, fn = 10000000, k0 = 0.9996, w = 6;
    double derived[20]{};
    // Runs once, outside the timed loop; LL2EN is then given the same derived array.
    CRDPRM(&datum, &projection, &hemisphere, &lon0, &lat0, &p1, &p2, &fe, &fn, &k0, &w, derived);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lon(144, 150), lat(-40, -30);
    std::vector<std::pair<double, double>> pts(4096);
    for (auto& p : pts) p = {lon(rng), lat(rng)};
    int zone = 55, status = 0;
    double north = 0, east = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        // The mask wraps the index because the number of points is a power of two: k = 4096 gives
        // point 0 again.
        auto& p = pts[k++ & 4095];
        LL2EN(&p.first, &p.second, &zone, &north, &east, derived, &status);
        benchmark::DoNotOptimize(north);
        benchmark::DoNotOptimize(east);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LL2EN);

void BM_MINC_2000_points_200x100(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "qnd_bench_minc";
    fs::create_directories(dir);
    const std::string points = (dir / "points.bin").string(), grid = (dir / "grid.grd").string();
    // Block centres of a model section: x across 0..2000 m, z down to -1000 m.
    std::mt19937 rng(3);
    // These ranges match the node extents set below: 0 + 199 * 10 = 1990 across and -990 + 99 * 10
    // = 0 up.
    std::uniform_real_distribution<float> ux(0, 1990), uz(-990, 0);
    {
        // The enclosing block closes the stream, so the points are on file before MINC opens them.
        std::ofstream out(points, std::ios::binary | std::ios::trunc);
        for (int k = 0; k < 2000; ++k) {
            const float x = ux(rng), z = uz(rng);
            // Stays between 1 and 3, so the third value of a record lies between 10 and 1000.
            const float logres = 2 + std::sin(x / 300) * std::cos(z / 200);
            const float rec[4] = {x, z, std::pow(10.0f, logres), logres};
            out.write(reinterpret_cast<const char*>(rec), sizeof rec);
        }
    }
    float x0 = 0, y0 = -990, dx = 10, dy = 10, dummy = -1e32f;
    int nx = 200, ny = 100, radius = 0, column = 2, per = 2, transform = 1, r[4] = {}, status = 0;
    for (auto _ : state) {
        MINC(grid.data(), static_cast<int>(grid.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius,
             points.data(), static_cast<int>(points.size()), &column, &dummy, &per, &transform,
             &r[0], &r[1], &r[2], &r[3], &status);
        // A failed call must not count as a timing. The break leaves only the loop, so the folder
        // is still removed.
        if (status != 0) {
            state.SkipWithError("MINC failed");
            break;
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_MINC_2000_points_200x100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
