// MTCOMP on synthetic cross-power spectra: channels made from a known
// impedance, averaged into the EDI packing, and the tensor recovered.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "qnd_numlib.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// Channel positions in the matrix, in slot order HX HY HZ EX EY RHX RHY.
using Slots = std::array<int, 7>;
constexpr Slots kUsualOrder{1, 2, 3, 4, 5, 6, 7};
constexpr Slots kShuffled{3, 6, 7, 1, 2, 4, 5};

struct Earth {
    cd zxx, zxy, zyx, zyy, tx, ty;
};

// Averages <ch_i ch_j*> over the samples and packs them as an EDI spectra
// block: auto-powers on the diagonal, real parts below, imaginary parts
// above, element (i, j) at (j-1)*7 + (i-1).
struct Block {
    std::array<float, 49> m{};
};

struct Samples {
    // Per sample, the channel values at matrix positions 1..7.
    std::vector<std::array<cd, 7>> rows;

    Block pack() const {
        cd s[7][7] = {};
        for (const auto& r : rows)
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) s[i][j] += r[i] * std::conj(r[j]);
        Block b;
        const double n = static_cast<double>(rows.size());
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 7; ++j) {
                const cd v = s[i - 1][j - 1] / n;
                float& at = b.m[(j - 1) * 7 + (i - 1)];
                if (i == j)
                    at = static_cast<float>(v.real());
                else if (i > j)
                    at = static_cast<float>(v.real());
                else
                    at = static_cast<float>((s[j - 1][i - 1] / n).imag());  // Im <ch_j ch_i*>
            }
        return b;
    }
};

// Sources H, the earth's E and Hz, a remote H; `local_noise` is added to the
// local H only, `remote_noise` to the remote H only.
Samples simulate(const Earth& z, const Slots& at, int count, double local_noise,
                 double remote_noise, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    auto c = [&](double sd) { return cd(g(rng), g(rng)) * sd; };
    Samples s;
    for (int k = 0; k < count; ++k) {
        const cd hx = c(1.0), hy = c(0.8) + 0.3 * hx;  // correlated sources
        std::array<cd, 7> r{};
        r[at[0] - 1] = hx + c(local_noise);
        r[at[1] - 1] = hy + c(local_noise);
        r[at[2] - 1] = z.tx * hx + z.ty * hy;
        r[at[3] - 1] = z.zxx * hx + z.zxy * hy;
        r[at[4] - 1] = z.zyx * hx + z.zyy * hy;
        r[at[5] - 1] = hx + c(remote_noise);
        r[at[6] - 1] = hy + c(remote_noise);
        s.rows.push_back(r);
    }
    return s;
}

struct Result {
    std::array<float, 12> z{};
    std::array<float, 6> coh{};
    std::array<float, 4> rho{}, phs{}, lrho{}, lphs{};
    int status = 99;
    cd at(int row, int col) const {  // 1-based row (Ex, Ey, Hz), column (Hx, Hy)
        const int i = 2 * (row - 1) + 6 * (col - 1);
        return {z[i], z[i + 1]};
    }
};

Result run(const Block& b, Slots slots, float f = 1.0f) {
    Result r;
    float rot = 0, avgt = 10;
    MTCOMP(&f, &rot, &avgt, slots.data(), b.m.data(), r.z.data(), r.coh.data(), r.rho.data(),
           r.phs.data(), r.lrho.data(), r.lphs.data(), &r.status);
    return r;
}

// A 2-D-like tensor with every element non-zero.
const Earth kEarth{{0.5, -0.2}, {8.0, 6.0}, {-5.0, -4.5}, {-0.3, 0.4}, {0.1, 0.05}, {-0.2, 0.03}};

}  // namespace

TEST(Mtcomp, RecoversKnownTensorWithAndWithoutRemote) {
    // Noise-free channels: E = Z H exactly, so both estimates give Z up to
    // the single-precision storage of the spectra (relative 1e-4 tolerance).
    for (const Slots& order : {kUsualOrder, kShuffled}) {
        const Block b = simulate(kEarth, order, 400, 0.0, 0.0, 7).pack();
        for (bool remote : {false, true}) {
            SCOPED_TRACE(remote ? "remote" : "local");
            Slots slots = order;
            if (!remote) slots[5] = slots[6] = 0;
            const Result r = run(b, slots);
            ASSERT_EQ(r.status, 0);
            const cd expect[3][2] = {
                {kEarth.zxx, kEarth.zxy}, {kEarth.zyx, kEarth.zyy}, {kEarth.tx, kEarth.ty}};
            for (int row = 1; row <= 3; ++row)
                for (int col = 1; col <= 2; ++col) {
                    const cd want = expect[row - 1][col - 1];
                    EXPECT_LT(std::abs(r.at(row, col) - want), 1e-4 * std::abs(kEarth.zxy))
                        << "row " << row << " col " << col;
                }
            // Noise-free: everything is predicted.
            EXPECT_NEAR(r.coh[0], 1.0, 1e-4);
            EXPECT_NEAR(r.coh[4], 1.0, 1e-4);
        }
    }
}

TEST(Mtcomp, OneDimensionalEarthSignConventionAndUnits) {
    // A 1-D earth of 100 ohm-m at 1 Hz in field units: rho = 0.2 |Z|^2 / f
    // gives |Z|^2 = 500; with e^{+iwt} Zxy = |Z| e^{i 45 deg} (first
    // quadrant) and Zyx = -Zxy (third quadrant). Hand calculation; relative
    // tolerance 1e-4 from the float spectra, phases within 0.01 degree.
    const double mag = std::sqrt(500.0);
    const cd zxy = std::polar(mag, kPi / 4);
    const Earth earth{0.0, zxy, -zxy, 0.0, 0.0, 0.0};
    const Block b = simulate(earth, kUsualOrder, 300, 0.0, 0.0, 11).pack();
    Slots slots = kUsualOrder;
    slots[2] = 0;  // no HZ
    const Result r = run(b, slots, 1.0f);
    ASSERT_EQ(r.status, 0);
    const cd xy = r.at(1, 2), yx = r.at(2, 1);
    EXPECT_GT(xy.real(), 0);
    EXPECT_GT(xy.imag(), 0);
    EXPECT_LT(yx.real(), 0);
    EXPECT_LT(yx.imag(), 0);
    EXPECT_NEAR(r.rho[2], 100.0, 1e-2);  // (Ex, Hy)
    EXPECT_NEAR(r.rho[1], 100.0, 1e-2);  // (Ey, Hx)
    EXPECT_NEAR(r.phs[2], 45.0, 0.01);
    EXPECT_NEAR(r.phs[1], -135.0, 0.01);
    // Without HZ the tipper row is missing.
    EXPECT_EQ(r.at(3, 1).real(), -1e32f);
    // Ten times the frequency: a tenth of the resistivity.
    EXPECT_NEAR(run(b, slots, 10.0f).rho[2], 10.0, 1e-3);
}

TEST(Mtcomp, RemoteReferenceRemovesTheBiasOfLocalNoise) {
    // Noise on the local H only, with power 0.5 of the source power in each
    // channel: the local estimate is biased low (|Z| by about 1/(1 + 0.5)
    // for the leading term, so rho by roughly 0.44), the remote estimate is
    // not. 20000 samples: statistical scatter about 1 %, tolerance 5 % on
    // rho; the local one is required below 80 % of the truth.
    const Earth earth{0.0, {8.0, 6.0}, {-7.0, -7.0}, 0.0, 0.0, 0.0};
    const Block b = simulate(earth, kUsualOrder, 20000, std::sqrt(0.5), 0.5, 23).pack();
    const double rho_xy = 0.2 * std::norm(earth.zxy), rho_yx = 0.2 * std::norm(earth.zyx);

    const Result remote = run(b, kUsualOrder);
    ASSERT_EQ(remote.status, 0);
    EXPECT_NEAR(remote.rho[2] / rho_xy, 1.0, 0.05);
    EXPECT_NEAR(remote.rho[1] / rho_yx, 1.0, 0.05);
    EXPECT_LT(remote.lrho[2] / rho_xy, 0.8);
    EXPECT_LT(remote.lrho[1] / rho_yx, 0.8);

    Slots local_only = kUsualOrder;
    local_only[5] = local_only[6] = 0;
    const Result local = run(b, local_only);
    ASSERT_EQ(local.status, 0);
    EXPECT_LT(local.rho[2] / rho_xy, 0.8);
    EXPECT_FLOAT_EQ(local.rho[2], remote.lrho[2]);
}

TEST(Mtcomp, RefusesMissingChannelsAndSingularSystems) {
    const Block b = simulate(kEarth, kUsualOrder, 50, 0.0, 0.0, 3).pack();
    struct Row {
        const char* what;
        Slots slots;
    };
    const Row rows[] = {
        {"no EX", {1, 2, 3, 0, 5, 6, 7}},
        {"no EY", {1, 2, 3, 4, 0, 6, 7}},
        {"no HX", {0, 2, 3, 4, 5, 6, 7}},
        {"no HY", {1, 0, 3, 4, 5, 6, 7}},
        {"slot 8", {1, 2, 3, 4, 5, 6, 8}},
        {"negative slot", {1, 2, -1, 4, 5, 6, 7}},
        {"HX twice (singular)", {1, 1, 3, 4, 5, 0, 0}},
        {"remote twice (singular)", {1, 2, 3, 4, 5, 6, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Result out = run(b, r.slots);
        EXPECT_NE(out.status, 0);
        EXPECT_EQ(out.z[0], -1e32f);
    }
    // All-zero spectra: singular.
    EXPECT_NE(run(Block{}, kUsualOrder).status, 0);
}
