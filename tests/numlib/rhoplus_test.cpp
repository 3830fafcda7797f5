// The rho+ 1-D inversion: its statistics, bounded least squares, D+ models
// and the library entry RHOPLUS on responses of layered earths.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "numlib_test_env.h"
#include "qnd_rhoplus.h"
#include "rhoplus_core.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;

// ------------------------------------------------------------ test helpers

struct Layered {
    std::vector<double> rho;        // ohm-m, last one the half-space
    std::vector<double> thickness;  // m, one fewer than rho
};

// Apparent resistivity and phase (degrees) of a layered earth by the
// impedance recursion from the half-space upwards (time dependence e^{+iwt}).
void layered_response(const Layered& m, double f, double& rho_a, double& phase) {
    const double w = 2 * kPi * f;
    const size_t n = m.rho.size();
    cd z = std::sqrt(cd(0, w * kMu0 * m.rho[n - 1]));
    for (size_t j = n - 1; j-- > 0;) {
        const cd zeta = std::sqrt(cd(0, w * kMu0 * m.rho[j]));
        const cd k = std::sqrt(cd(0, w * kMu0 / m.rho[j]));
        const cd t = std::tanh(k * m.thickness[j]);
        z = zeta * (z + zeta * t) / (zeta + z * t);
    }
    rho_a = std::norm(z) / (w * kMu0);
    phase = std::arg(z) * 180 / kPi;
}

std::vector<double> log_frequencies(double f0, double f1, int n) {
    std::vector<double> f(n);
    for (int i = 0; i < n; ++i) f[i] = f0 * std::pow(f1 / f0, double(i) / (n - 1));
    return f;
}

// Rows of a sounding with 2 % resistivity errors and the matching phase
// error, 100 x 0.01 rad = 0.573 degrees.
constexpr double kRelError = 0.02;
constexpr double kPhaseError = 0.01 * 180 / kPi;

std::vector<RhoplusDataRow> sounding(const Layered& m, const std::vector<double>& freqs) {
    std::vector<RhoplusDataRow> rows;
    for (double f : freqs) {
        double r, p;
        layered_response(m, f, r, p);
        rows.push_back({float(f), float(r), float(kRelError * r), float(p), float(kPhaseError), 1.f,
                        1.f, -1e32f, -1e32f});
    }
    return rows;
}

struct Call {
    int flag = -1;
    float target = 12345.f, achieved = 12345.f;
    int model_count = -7;
    std::vector<float> model = std::vector<float>(128, 0.f);
};

Call run_rhoplus(std::vector<RhoplusDataRow>& rows, int surface = 1, const std::string& folder = "",
                 const std::string& base = "tmd_1", int source = 0) {
    const std::string dir = folder.empty() ? numtest::temp_dir() + "/" : folder;
    Call c;
    const int count = static_cast<int>(rows.size());
    RHOPLUS(dir.c_str(), static_cast<int>(dir.size()), base.c_str(), static_cast<int>(base.size()),
            &source, &count, rows.empty() ? nullptr : rows.data(), &surface, &c.model_count,
            c.model.data(), &c.target, &c.achieved, &c.flag);
    return c;
}

// Apparent resistivity and phase of the D+ model that RHOPLUS hands back in
// its model buffer, by the thin-sheet recursion written out here.
void model_buffer_response(const Call& c, double f, double& rho_a, double& phase) {
    const double w = 2 * kPi * f;
    std::vector<double> z, tau;
    double pc_depth = -1;
    for (int k = 0; k < c.model_count; ++k) {
        if (c.model[2 * k + 1] < 0)
            pc_depth = c.model[2 * k];
        else {
            z.push_back(c.model[2 * k]);
            tau.push_back(c.model[2 * k + 1]);
        }
    }
    // Admittance c = -E/E' from the bottom: a sheet adds i w mu0 tau to 1/c,
    // an insulating gap adds its thickness to c.
    cd adm;
    bool infinite = pc_depth < 0;
    if (!infinite) adm = pc_depth - (z.empty() ? 0.0 : z.back());
    for (size_t k = z.size(); k-- > 0;) {
        const cd inv = cd(0, w * kMu0 * tau[k]) + (infinite ? cd(0) : 1.0 / adm);
        adm = 1.0 / inv + (z[k] - (k ? z[k - 1] : 0.0));
        infinite = false;
    }
    const cd zimp = cd(0, w * kMu0) * adm;
    rho_a = std::norm(zimp) / (w * kMu0);
    phase = std::arg(zimp) * 180 / kPi;
}

std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------ statistics

TEST(RhoplusStatistics, ChiSquaredQuantileMatchesPublishedTable) {
    // 95 % points of chi-squared, Abramowitz & Stegun Table 26.8 (and NIST
    // e-Handbook 1.3.6.7.4), given to three decimals: tolerance 0.0005.
    // Wilson-Hilferty alone gives 96.20 for 75, outside this tolerance.
    const struct {
        int dof;
        double x;
    } table[] = {{1, 3.841}, {2, 5.991}, {10, 18.307}, {30, 43.773}, {75, 96.217}, {100, 124.342}};
    for (const auto& row : table)
        EXPECT_NEAR(numlib::chi_squared_quantile(0.95, row.dof), row.x, 5e-4) << "dof " << row.dof;
}

TEST(RhoplusStatistics, IncompleteGammaMatchesClosedForms) {
    // P(1, x) = 1 - e^-x and P(1/2, x) = erf(sqrt x): exact identities, both
    // branches (series below a+1, continued fraction above); tolerance 1e-13.
    for (double x : {0.01, 0.5, 1.9, 3.0, 12.0, 40.0}) {
        EXPECT_NEAR(numlib::regularized_gamma_p(1.0, x), 1 - std::exp(-x), 1e-13) << x;
        EXPECT_NEAR(numlib::regularized_gamma_p(0.5, x), std::erf(std::sqrt(x)), 1e-13) << x;
    }
}

// ------------------------------------------------------------ BVLS

// The bounded least-squares optimum by brute force: every assignment of the
// variables to lower bound, upper bound or free, the free ones solved
// unconstrained, keeping the best feasible one.
double brute_force_bvls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b,
                        const Eigen::VectorXd& lo, const Eigen::VectorXd& hi) {
    const int n = static_cast<int>(a.cols());
    int combos = 1;
    for (int j = 0; j < n; ++j) combos *= 3;
    double best = INFINITY;
    for (int c = 0; c < combos; ++c) {
        Eigen::VectorXd x(n);
        std::vector<int> free;
        int code = c;
        bool ok = true;
        for (int j = 0; j < n; ++j, code /= 3) {
            const int s = code % 3;
            if (s == 2)
                free.push_back(j);
            else if (s == 0 && std::isfinite(lo[j]))
                x[j] = lo[j];
            else if (s == 1 && std::isfinite(hi[j]))
                x[j] = hi[j];
            else
                ok = false;
        }
        if (!ok) continue;
        Eigen::VectorXd rhs = b;
        for (int j = 0; j < n; ++j)
            if (std::find(free.begin(), free.end(), j) == free.end()) rhs -= a.col(j) * x[j];
        if (!free.empty()) {
            Eigen::MatrixXd af(a.rows(), free.size());
            for (size_t k = 0; k < free.size(); ++k) af.col(k) = a.col(free[k]);
            Eigen::VectorXd z = af.colPivHouseholderQr().solve(rhs);
            for (size_t k = 0; k < free.size(); ++k) x[free[k]] = z[k];
        }
        for (int j = 0; j < n; ++j)
            if (x[j] < lo[j] - 1e-12 || x[j] > hi[j] + 1e-12) ok = false;
        if (ok) best = std::min(best, (a * x - b).norm());
    }
    return best;
}

TEST(RhoplusBvls, HandSolvedProblem) {
    // min |A x - b|, 0 <= x <= 1, A = [1 0; 0 1; 1 1], b = (2, -1, 1): the
    // unconstrained optimum (2, -1) is outside; with x2 = 0 the best x1 is 1.5,
    // clipped to 1. Residual (1, -1, 0): norm sqrt 2 (hand calculation).
    Eigen::MatrixXd a(3, 2);
    a << 1, 0, 0, 1, 1, 1;
    const Eigen::Vector3d b(2, -1, 1);
    const auto r = numlib::bvls(a, b, Eigen::Vector2d(0, 0), Eigen::Vector2d(1, 1));
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(r.x[0], 1.0, 1e-12);
    EXPECT_NEAR(r.x[1], 0.0, 1e-12);
    EXPECT_NEAR(r.residual_norm, std::sqrt(2.0), 1e-12);
}

TEST(RhoplusBvls, MatchesBruteForceOnRandomProblems) {
    // Random 9 x 5 problems, unit boxes with one unbounded variable, against
    // the exhaustive search over 3^5 active sets (an independent calculation);
    // tolerance 1e-9 on the residual norm.
    std::uint64_t seed = 12345;
    auto uniform = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53) * 2 - 1;
    };
    const double inf = INFINITY;
    for (int trial = 0; trial < 40; ++trial) {
        Eigen::MatrixXd a(9, 5);
        Eigen::VectorXd b(9);
        for (int i = 0; i < 9; ++i) {
            for (int j = 0; j < 5; ++j) a(i, j) = uniform();
            b[i] = 3 * uniform();
        }
        Eigen::VectorXd lo(5), hi(5);
        lo << 0, 0, -0.5, 0, -inf;
        hi << 1, 1, 0.5, 1, inf;
        const auto r = numlib::bvls(a, b, lo, hi);
        ASSERT_TRUE(r.converged) << trial;
        for (int j = 0; j < 5; ++j) {
            EXPECT_GE(r.x[j], lo[j] - 1e-12);
            EXPECT_LE(r.x[j], hi[j] + 1e-12);
        }
        EXPECT_NEAR(r.residual_norm, brute_force_bvls(a, b, lo, hi), 1e-9) << trial;
    }
}

// ------------------------------------------------------------ D+ models

TEST(RhoplusDPlus, OneSheetAdmittanceByHand) {
    // One sheet of 10 S at 200 m over an insulator: c = 200 + 1/(i w mu0 10);
    // over a perfect conductor at 500 m: c = 200 + 1/(i w mu0 10 + 1/300).
    // Both written out by hand; tolerance 1e-12 relative.
    numlib::DPlusModel m;
    m.depth = {200};
    m.conductance = {10};
    const double w = 2 * kPi * 3.0;
    const cd expect_ins = 200.0 + 1.0 / cd(0, w * kMu0 * 10);
    EXPECT_NEAR(std::abs(numlib::dplus_admittance(m, w) - expect_ins), 0,
                1e-12 * std::abs(expect_ins));
    m.perfect_conductor = true;
    m.conductor_depth = 500;
    const cd expect_pc = 200.0 + 1.0 / (cd(0, w * kMu0 * 10) + 1.0 / 300.0);
    EXPECT_NEAR(std::abs(numlib::dplus_admittance(m, w) - expect_pc), 0,
                1e-12 * std::abs(expect_pc));
}

TEST(RhoplusDPlus, StepSpectrumBecomesTheSameModel) {
    // Step spectra (eta = 1 on the intervals) and the D+ models the continued
    // fraction makes of them must have one response: the closed-form step
    // response against the thin-sheet recursion; tolerance 1e-7 relative in
    // rho_a and 1e-6 degrees.
    struct Case {
        std::vector<double> lo, hi;
    };
    const double inf = INFINITY;
    const Case cases[] = {
        {{}, {}},                     // constant c: a perfect conductor only
        {{0.0}, {inf}},               // c ~ 1/s: one sheet at the surface
        {{5.0}, {inf}},               // sheet at the surface, perfect conductor below
        {{0.0}, {40.0}},              // insulator on top, insulating base
        {{0.3, 20.0}, {2.0, 900.0}},  // two sheets, perfect conductor
        {{0.0, 1.5, 60.0, 3e3}, {0.7, 9.0, 400.0, inf}},  // four sheets from the surface down
        {{0.02, 0.4, 7.0, 90.0, 2e3}, {0.1, 2.5, 30.0, 600.0, 1e4}},
    };
    for (const auto& cs : cases) {
        numlib::StepSpectrum s;
        s.gamma = 5.0;
        s.omega_ref = 3.0;
        s.lo = cs.lo;
        s.hi = cs.hi;
        const numlib::DPlusModel m = numlib::step_to_dplus(s);
        for (double f : log_frequencies(1e-3, 1e4, 15)) {
            const double w = 2 * kPi * f;
            double lr, ph, rho, phase;
            numlib::step_response(s, w, lr, ph);
            numlib::admittance_to_rho_phase(numlib::dplus_admittance(m, w), w, rho, phase);
            EXPECT_NEAR(std::log(rho), lr, 1e-7) << "intervals " << cs.lo.size() << " f " << f;
            EXPECT_NEAR(phase, ph * 180 / kPi, 1e-6) << "intervals " << cs.lo.size() << " f " << f;
        }
        // Structure: intervals reaching infinity put the first sheet at the
        // surface; an interval from 0 leaves an insulating base.
        const size_t sheets = cs.lo.size();
        EXPECT_EQ(m.depth.size(), sheets);
        EXPECT_EQ(m.perfect_conductor, cs.lo.empty() || cs.lo.front() > 0);
        if (sheets && std::isinf(cs.hi.back())) {
            EXPECT_EQ(m.depth.front(), 0.0);
        } else if (sheets) {
            EXPECT_GT(m.depth.front(), 0.0);
        }
        for (size_t k = 0; k < m.depth.size(); ++k) {
            EXPECT_GT(m.conductance[k], 0.0);
            if (k) {
                EXPECT_GT(m.depth[k], m.depth[k - 1]);
            }
        }
    }
}

// ------------------------------------------------------------ the entry RHOPLUS

// The layered earths of the tests, each with the values it stands for.
const Layered kHalfSpace{{100.0}, {}};
const Layered kThreeLayers{{100.0, 10.0, 1000.0},
                           {500.0, 2000.0}};  // conductor in a resistive host
const Layered kFourLayers{{30.0, 300.0, 3.0, 100.0}, {200.0, 1500.0, 800.0}};

struct LayeredCase {
    const char* name;
    Layered model;
};

// The test lists show a case by its name (not by the bytes of the struct,
// whose pointers change from run to run).
void PrintTo(const LayeredCase& c, std::ostream* os) { *os << c.name; }

class RhoplusLayered : public ::testing::TestWithParam<LayeredCase> {};

TEST_P(RhoplusLayered, NoiseFreeDataAreFitWithinTheirErrors) {
    // Responses by the impedance recursion at 40 frequencies from 1 mHz to
    // 10 kHz with 2 % errors (0.573 degrees in phase). The fit must reach
    // chi-squared far below the target (a tenth of it), and its curves must
    // lie within the errors of the exact responses at every frequency.
    const auto& param = GetParam();
    const auto freqs = log_frequencies(1e-3, 1e4, 40);
    auto rows = sounding(param.model, freqs);
    const Call c = run_rhoplus(rows);
    ASSERT_EQ(c.flag, 0);
    EXPECT_NEAR(c.target, 101.879, 5e-3);  // chi-squared 95 % point for 80 data (A&S 26.8: 101.879)
    EXPECT_LT(c.achieved, 0.1 * c.target);
    for (size_t i = 0; i < freqs.size(); ++i) {
        double r, p;
        layered_response(param.model, freqs[i], r, p);
        EXPECT_NEAR(std::log(rows[i].model_resistivity / r), 0, kRelError)
            << param.name << " f " << freqs[i];
        EXPECT_NEAR(rows[i].model_phase, p, kPhaseError) << param.name << " f " << freqs[i];
    }
    // The D+ model in the model buffer gives the same curves (float storage:
    // 1e-4 relative, 0.01 degrees).
    ASSERT_GT(c.model_count, 0);
    for (size_t i = 0; i < freqs.size(); i += 3) {
        double r, p;
        model_buffer_response(c, freqs[i], r, p);
        EXPECT_NEAR(r / rows[i].model_resistivity, 1.0, 1e-4) << param.name << " f " << freqs[i];
        EXPECT_NEAR(p, rows[i].model_phase, 0.01) << param.name << " f " << freqs[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Earths, RhoplusLayered,
                         ::testing::Values(LayeredCase{"half-space 100 ohm-m", kHalfSpace},
                                           LayeredCase{"100/10/1000 ohm-m", kThreeLayers},
                                           LayeredCase{"30/300/3/100 ohm-m", kFourLayers}),
                         [](const auto& info) {
                             return std::string(info.index == 0   ? "HalfSpace"
                                                : info.index == 1 ? "ThreeLayers"
                                                                  : "FourLayers");
                         });

TEST(Rhoplus, HalfSpaceGivesConstantResistivityAnd45Degrees) {
    // A 100 ohm-m half-space: rho_a = 100 and 45 degrees at every frequency
    // (exact), to within the 2 % and 0.573-degree errors.
    auto rows = sounding(kHalfSpace, log_frequencies(0.01, 1000, 25));
    ASSERT_EQ(run_rhoplus(rows).flag, 0);
    for (const auto& r : rows) {
        EXPECT_NEAR(r.model_resistivity, 100.0, 2.0);
        EXPECT_NEAR(r.model_phase, 45.0, kPhaseError);
    }
}

TEST(Rhoplus, InconsistentDataComeBackWithTheBestFitAndAMissedTarget) {
    // Constant 100 ohm-m with 70 degrees: a constant rho_a forces 45 degrees
    // in 1-D, so every phase misses by about 25 degrees against a 2-degree
    // error: chi-squared in the thousands, far above the target.
    std::vector<RhoplusDataRow> rows;
    for (double f : log_frequencies(0.1, 1000, 20))
        rows.push_back({float(f), 100, 4, 70, 2, 1, 1, -1e32f, -1e32f});
    const Call c = run_rhoplus(rows, 1, "", "tmd_70");
    ASSERT_EQ(c.flag, 0);
    EXPECT_NEAR(c.target, 55.758, 5e-3);  // chi-squared 95 % point for 40 data (A&S 26.8)
    EXPECT_GT(c.achieved, 10 * c.target);
    for (const auto& r : rows) {
        EXPECT_GT(r.model_resistivity, 0);
        EXPECT_GT(r.model_phase, 0);
        EXPECT_LT(r.model_phase, 90);
    }
    const std::string listing = read_all(numtest::temp_dir() + "/tmd_70.out");
    EXPECT_NE(listing.find("The target misfit was not reached"), std::string::npos) << listing;
}

TEST(Rhoplus, TargetFor42ResistivitiesAnd33PhasesIs96217) {
    // 42 resistivities and 33 phases used: 75 data, whose 95 % point is 96.217
    // (A&S Table 26.8); float result, tolerance 1e-3.
    auto rows = sounding(kThreeLayers, log_frequencies(1e-2, 1e4, 42));
    for (size_t i = 0; i < 9; ++i) rows[4 * i + 1].phase_used = 0;
    const Call c = run_rhoplus(rows);
    ASSERT_EQ(c.flag, 0);
    EXPECT_NEAR(c.target, 96.217, 1e-3);
}

TEST(Rhoplus, UnusedRowsArePredictedButChangeNothing) {
    // Rows with both use flags 0 get the model's values at their frequency,
    // and replacing their data by nonsense leaves the fit unchanged to the bit.
    const auto freqs = log_frequencies(1e-3, 1e4, 40);
    auto rows = sounding(kThreeLayers, freqs);
    const std::vector<size_t> unused = {3, 17, 18, 30, 39};
    for (size_t i : unused) rows[i].resistivity_used = rows[i].phase_used = 0;
    auto perturbed = rows;
    for (size_t i : unused) {
        perturbed[i].resistivity = 5e4f;
        perturbed[i].resistivity_error = 0;
        perturbed[i].phase = -1e32f;
        perturbed[i].phase_error = 0;
    }
    const Call a = run_rhoplus(rows);
    const Call b = run_rhoplus(perturbed);
    ASSERT_EQ(a.flag, 0);
    ASSERT_EQ(b.flag, 0);
    EXPECT_EQ(a.achieved, b.achieved);
    EXPECT_EQ(a.target, b.target);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].model_resistivity, perturbed[i].model_resistivity) << i;
        EXPECT_EQ(rows[i].model_phase, perturbed[i].model_phase) << i;
    }
    for (size_t i : unused) {  // predicted: within the errors of the true response
        double r, p;
        layered_response(kThreeLayers, freqs[i], r, p);
        EXPECT_NEAR(std::log(rows[i].model_resistivity / r), 0, kRelError) << i;
        EXPECT_NEAR(rows[i].model_phase, p, kPhaseError) << i;
    }
}

TEST(Rhoplus, PhasesAreFittedAsTheyAreGiven) {
    // The half-space sounding with one phase half a turn up (45 -> 225) and
    // one half a turn down (45 -> -135): no 1-D model has a phase outside
    // 0..90 degrees, so each of the two misses by at least 135 degrees
    // against its 0.573-degree error, and chi-squared is at least
    // 2 x (135 / 0.573)^2 = 111,000. The model's phases stay in 0..90.
    auto rows = sounding(kHalfSpace, log_frequencies(0.01, 1000, 25));
    rows[6].phase += 180.0f;
    rows[17].phase -= 180.0f;
    const Call c = run_rhoplus(rows);
    ASSERT_EQ(c.flag, 0);
    EXPECT_GT(c.achieved, 2 * std::pow(135.0 / kPhaseError, 2));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].model_phase, 0.0f) << i;
        EXPECT_LE(rows[i].model_phase, 90.0f) << i;
    }
}

TEST(Rhoplus, SurfaceConditionChoosesTheTopOfTheModel) {
    // Conducting top: the first sheet lies at the surface. Insulating top: it
    // lies below it. Both fit the three-layer data below the target.
    for (int surface : {0, 1}) {
        auto rows = sounding(kThreeLayers, log_frequencies(1e-3, 1e4, 40));
        const Call c = run_rhoplus(rows, surface);
        ASSERT_EQ(c.flag, 0);
        EXPECT_LT(c.achieved, c.target);
        ASSERT_GT(c.model_count, 0);
        if (surface == 0)
            EXPECT_EQ(c.model[0], 0.0f);
        else
            EXPECT_GT(c.model[0], 0.0f);
    }
}

TEST(Rhoplus, ErrorFlagLeavesEverythingElseAlone) {
    struct Case {
        const char* what;
        int expected;
        void (*spoil)(std::vector<RhoplusDataRow>&, std::string& base);
    };
    const Case cases[] = {
        {"no rows", RHOPLUS_NO_DATA, [](auto& rows, auto&) { rows.clear(); }},
        {"no used value", RHOPLUS_NO_DATA,
         [](auto& rows, auto&) {
             for (auto& r : rows) r.resistivity_used = r.phase_used = 0;
         }},
        {"phases only", RHOPLUS_NO_DATA,
         [](auto& rows, auto&) {
             for (auto& r : rows) r.resistivity_used = 0;
         }},
        {"zero frequency", RHOPLUS_BAD_FREQUENCY, [](auto& rows, auto&) { rows[4].frequency = 0; }},
        {"negative frequency of an unused row", RHOPLUS_BAD_FREQUENCY,
         [](auto& rows, auto&) {
             rows[2].frequency = -10;
             rows[2].resistivity_used = rows[2].phase_used = 0;
         }},
        {"NaN frequency", RHOPLUS_BAD_FREQUENCY,
         [](auto& rows, auto&) { rows[0].frequency = NAN; }},
        {"used resistivity of 0", RHOPLUS_BAD_DATUM,
         [](auto& rows, auto&) { rows[5].resistivity = 0; }},
        {"used phase error of 0", RHOPLUS_BAD_DATUM,
         [](auto& rows, auto&) { rows[5].phase_error = 0; }},
        {"used missing phase", RHOPLUS_BAD_DATUM,
         [](auto& rows, auto&) { rows[6].phase = -1e32f; }},
        {"base name with a folder", RHOPLUS_BAD_ARGUMENT,
         [](auto&, auto& base) { base = "../tmd_1"; }},
        {"empty base name", RHOPLUS_BAD_ARGUMENT, [](auto&, auto& base) { base.clear(); }},
    };
    for (const auto& cs : cases) {
        auto rows = sounding(kThreeLayers, log_frequencies(1, 1000, 10));
        std::string base = "tmd_err";
        cs.spoil(rows, base);
        const Call c = run_rhoplus(rows, 1, "", base);
        EXPECT_EQ(c.flag, cs.expected) << cs.what;
        EXPECT_EQ(c.target, 12345.f) << cs.what;
        EXPECT_EQ(c.achieved, 12345.f) << cs.what;
        EXPECT_EQ(c.model_count, -7) << cs.what;
        for (const auto& r : rows) {
            EXPECT_EQ(r.model_resistivity, -1e32f) << cs.what;
            EXPECT_EQ(r.model_phase, -1e32f) << cs.what;
        }
        EXPECT_FALSE(std::filesystem::exists(numtest::temp_dir() + "/tmd_err.out")) << cs.what;
    }
}

TEST(Rhoplus, ListingFileHoldsDataFitAndModel) {
    // The listing appears as "<folder><base>.out" with CR LF line ends; the
    // folder may end in "\" as the program's folder names do.
    std::filesystem::create_directories(numtest::temp_dir() + "/NRRef/L10");
    const std::string folder = numtest::temp_dir() + "/NRRef/L10\\";
    auto rows = sounding(kThreeLayers, log_frequencies(1e-3, 1e4, 40));
    const Call c = run_rhoplus(rows, 1, folder, "tmd_12");
    ASSERT_EQ(c.flag, 0);
    const std::string text = read_all(numtest::temp_dir() + "/NRRef/L10/tmd_12.out");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Station: tmd_12\r\n"), std::string::npos);
    EXPECT_NE(text.find("Surface: insulating\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data used: 40 resistivities, 40 phases (80 data)\r\n"), std::string::npos);
    EXPECT_NE(text.find("Target chi-squared (95 %):      101.879\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The best fit reaches the target misfit.\r\n"), std::string::npos);
    EXPECT_NE(text.find("D+ model: "), std::string::npos);
    EXPECT_NE(text.find("Below: "), std::string::npos);
    // Every line ends in CR LF; one data line per row and one model line per sheet.
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ++lf, crlf += (i > 0 && text[i - 1] == '\r');
    EXPECT_EQ(lf, crlf);
    const auto sheets = c.model_count - (c.model[2 * (c.model_count - 1) + 1] < 0 ? 1 : 0);
    EXPECT_EQ(lf, size_t(7 + 1 + 1 + rows.size() + 1 + 2 + sheets + 1));
}

TEST(Rhoplus, StationDataFileInPlaceOfTheRows) {
    // Source 1 reads the rows of "<base>.dat" (fixed columns, CR LF) and
    // gives the same fit as handing the rows over; a missing file is flag 6.
    auto rows = sounding(kThreeLayers, log_frequencies(0.1, 1000, 12));
    rows[3].phase_used = 0;
    std::string text = "data *\r\ntask *\r\nmodel\r\nsurface ins\r\nroot tmd_5\r\nexecute\r\n\r\n";
    auto field = [](double v, int decimals, int width) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
        std::string s = buf;
        return s.size() > static_cast<size_t>(width) ? s.substr(0, width) : s;
    };
    for (auto& r : rows) {
        // Round the rows to what the file holds, so both calls see the same data.
        r.frequency = std::stof(field(r.frequency, 4, 10));
        r.resistivity = std::stof(field(r.resistivity, 2, 12));
        r.resistivity_error = std::stof(field(r.resistivity_error, 2, 10));
        r.phase = std::stof(field(r.phase, 2, 10));
        r.phase_error = std::stof(field(r.phase_error, 2, 10));
        text += field(r.frequency, 4, 10) + field(r.resistivity, 2, 12) +
                field(r.resistivity_error, 2, 10) + field(r.phase, 2, 10) +
                field(r.phase_error, 2, 10) + (r.resistivity_used > 0 ? " 1" : " 0") +
                (r.phase_used > 0 ? " 1" : " 0") + "\r\n";
    }
    text += "    0\r\n\r\n";
    for (auto& r : rows) text += field(r.frequency, 4, 10) + " rho  phi\r\n";
    text += "    0\r\n";
    {
        std::ofstream f(numtest::temp_dir() + "/tmd_5.dat", std::ios::binary);
        ASSERT_TRUE(f.good());
        f << text;
    }

    auto direct = rows;
    const Call a = run_rhoplus(direct, 1, "", "tmd_5", 0);
    std::vector<RhoplusDataRow> from_file(rows.size(),
                                          RhoplusDataRow{0, 0, 0, 0, 0, 0, 0, -1e32f, -1e32f});
    const Call b = run_rhoplus(from_file, 1, "", "tmd_5", 1);
    ASSERT_EQ(a.flag, 0);
    ASSERT_EQ(b.flag, 0);
    EXPECT_EQ(a.achieved, b.achieved);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(from_file[i].frequency, direct[i].frequency);
        EXPECT_EQ(from_file[i].phase_used, direct[i].phase_used);
        EXPECT_EQ(from_file[i].model_resistivity, direct[i].model_resistivity);
        EXPECT_EQ(from_file[i].model_phase, direct[i].model_phase);
    }
    auto none = rows;
    EXPECT_EQ(run_rhoplus(none, 1, "", "tmd_404", 1).flag, RHOPLUS_STATION_FILE);
}

}  // namespace
