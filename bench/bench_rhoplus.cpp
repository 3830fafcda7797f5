// Timing of one rho+ inversion (the entry RHOPLUS, listing file included)
// of a typical sounding: a three-layer earth (100/10/1000 ohm-m, 500 and
// 2000 m) at n frequencies from 1 mHz to 10 kHz, 2 % errors, with and
// without scatter of about one error.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "qnd_rhoplus.h"

namespace {

// Works out the impedance at each frequency from the bottom layer upwards and turns it into
// apparent resistivity and phase. The fixed seed makes every call with the same arguments return
// the same rows. n must be at least 2, as the frequency step divides by n - 1.
std::vector<RhoplusDataRow> sounding(int n, bool scatter) {
    using cd = std::complex<double>;
    const double pi = 3.14159265358979323846, mu0 = 4e-7 * pi;
    const double rho[3] = {100, 10, 1000}, h[2] = {500, 2000};
    std::uint64_t seed = 7;
    auto uniform = [&] {
        // The multiplication wraps modulo 2^64 by design; the top 53 bits become a fraction in [0,
        // 1), stretched to [-1, 1).
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53) * 2 - 1;
    };
    std::vector<RhoplusDataRow> rows;
    for (int i = 0; i < n; ++i) {
        const double f = 1e-3 * std::pow(1e7, double(i) / (n - 1)), w = 2 * pi * f;
        cd z = std::sqrt(cd(0, w * mu0 * rho[2]));
        for (int j = 1; j >= 0; --j) {
            const cd zeta = std::sqrt(cd(0, w * mu0 * rho[j]));
            const cd t = std::tanh(std::sqrt(cd(0, w * mu0 / rho[j])) * h[j]);
            // For a layer thick against the skin depth t nears 1 and z becomes zeta, hiding what
            // lies below; for a very thin one t nears 0 and z passes through unchanged.
            z = zeta * (z + zeta * t) / (zeta + z * t);
        }
        double ra = std::norm(z) / (w * mu0), ph = std::arg(z) * 180 / pi;
        if (scatter) {
            // Scatter stays within one error bar. 2 % in resistivity is 1 % in impedance, or 0.01
            // radian, which is 0.573 degrees of phase.
            ra *= 1 + 0.02 * uniform();
            ph += 0.573 * uniform();
        }
        rows.push_back(
            {float(f), float(ra), float(0.02 * ra), float(ph), 0.573f, 1, 1, -1e32f, -1e32f});
    }
    return rows;
}

void BM_Rhoplus(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool scatter = state.range(1) != 0;
    const auto data = sounding(n, scatter);
    // Joining an empty name leaves a trailing separator, which the plain concatenation in the
    // remove call relies on.
    const std::string folder = (std::filesystem::temp_directory_path() / "").string();
    const std::string base = "pelorin_bench_rhoplus";
    int source = 0, count = n, surface = 1, model_count = 0, flag = 0;
    float model[128], target = 0, achieved = 0;
    for (auto _ : state) {
        // RHOPLUS takes a writable pointer, so every pass starts from a fresh copy; the copying is
        // part of the measured time.
        auto rows = data;
        RHOPLUS(folder.c_str(), int(folder.size()), base.c_str(), int(base.size()), &source, &count,
                rows.data(), &surface, &model_count, model, &target, &achieved, &flag);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["chi2"] = achieved;
    state.counters["target"] = target;
    state.counters["flag"] = flag;
    std::filesystem::remove(folder + base + ".out");
}

}  // namespace

// Four runs, each frequency count with and without scatter; the order of the lists must match
// range(0) and range(1).
BENCHMARK(BM_Rhoplus)
    ->ArgsProduct({{40, 60}, {0, 1}})
    ->ArgNames({"freqs", "scatter"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
