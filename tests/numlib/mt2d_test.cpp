// The 2-D MT forward response MT2DRESPONSE, run on Occam2D run folders
// written here and on a real run.
#include "mt2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/replacing_file.h"
#include "mt2d_run.h"
#include "numlib_test_env.h"
#include "occam/formats/data_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/response_file.h"
#include "occam_run_writer.h"
#include "qnd_numlib.h"

namespace fs = std::filesystem;
namespace of = occam::formats;

namespace {

using cplx = std::complex<double>;
constexpr double pi = 3.14159265358979323846;
constexpr double mu0 = 4e-7 * pi;

using mt2d_runs::node_positions;
using mt2d_runs::RunSetup;
using mt2d_runs::write_occam_run;

// The 1-D impedance of layers over a half-space by Wait's recursion,
// Z_i = eta_i (Z_i+1 + eta_i tanh(k_i h_i)) / (eta_i + Z_i+1 tanh(k_i h_i)),
// k = sqrt(i w mu sigma), eta = i w mu / k (e^{+iwt}: first quadrant).
cplx layered_impedance(const std::vector<double>& thick, const std::vector<double>& rho, double f) {
    const double w = 2 * pi * f;
    const cplx iwm(0, w * mu0);
    auto eta = [&](double r) { return iwm / std::sqrt(iwm / r); };
    cplx z = eta(rho.back());
    for (std::size_t i = thick.size(); i-- > 0;) {
        const cplx k = std::sqrt(iwm / rho[i]);
        const cplx t = std::tanh(k * thick[i]);
        const cplx e = eta(rho[i]);
        z = e * (z + e * t) / (e + z * t);
    }
    return z;
}

void write(const fs::path& p, const std::string& text) {
    const base::WriteResult written = base::replace_file(p, text);
    ASSERT_TRUE(written) << written.reason();
}

std::string write_run(const fs::path& folder, const RunSetup& s) {
    std::string error;
    const std::string iter = write_occam_run(folder, s, error);
    EXPECT_FALSE(iter.empty()) << error;
    return iter;
}

int run_response(const std::string& iteration, const std::string& response, int* info = nullptr) {
    int local[5] = {0, 0, 0, 0, 0}, status = 0;
    int* o = info ? info : local;
    MT2DRESPONSE(iteration.data(), static_cast<int>(iteration.size()), response.data(),
                 static_cast<int>(response.size()), &o[0], &o[1], &o[2], &o[3], &o[4], &status);
    return status;
}

// Modelled values of a header-less response file by (site, frequency, type).
using Modelled = std::map<std::tuple<int, int, int>, double>;
Modelled read_modelled(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(of::read_file_bytes(path, bytes, error)) << error;
    Modelled m;
    std::istringstream in(bytes);
    double site, freq, type, zero, obs, mod, misfit;
    while (in >> site >> freq >> type >> zero >> obs >> mod >> misfit)
        m[{static_cast<int>(site), static_cast<int>(freq), static_cast<int>(type)}] = mod;
    return m;
}

fs::path scratch(const std::string& name) { return fs::path(numtest::temp_dir()) / name; }

// A survey-like mesh: eight padding columns each side growing by 1.5 from
// 300 m, 24 inner columns of uneven widths (100 to 160 m), 44 rows growing
// by 1.2 from 10 m (about 70 km deep).
RunSetup realistic_mesh() {
    RunSetup s;
    std::vector<double> pad;
    for (double w = 300; pad.size() < 8; w *= 1.5) pad.push_back(w);
    for (auto it = pad.rbegin(); it != pad.rend(); ++it) s.widths.push_back(*it);
    for (int j = 0; j < 24; ++j) s.widths.push_back(100.0 + 20.0 * (j % 4));
    for (double w : pad) s.widths.push_back(w);
    for (double h = 10; s.heights.size() < 44; h *= 1.2) s.heights.push_back(h);
    // Sites on inner node lines away from block edges (blocks of 2 columns).
    for (int j = 9; j <= 31; j += 4) s.sites.push_back(j);
    s.frequencies = {300.0, 30.0, 3.0, 0.3, 0.03};
    return s;
}

struct OneDCase {
    const char* name;
    std::vector<double> rho;      // per layer, last the half-space
    std::vector<int> layer_rows;  // mesh rows of each layer but the last
    double rho_tolerance;         // relative
    double phase_tolerance;       // degrees
    int air_rows = 0;             // rows of air (code 0) on top of the mesh
};

}  // namespace

// A laterally uniform model must give the 1-D response (Wait's recursion
// above) at every site and frequency, TE and TM; TM phases come out on the
// third-quadrant branch of their data.
TEST(Mt2dResponse, LaterallyUniformModelsGiveTheOneDimensionalResponse) {
    const OneDCase cases[] = {
        // Tolerances: 1 % and 0.5 degree for a half-space, 2 % and 1 degree
        // for layers; the finite elements' discretisation error.
        {"halfspace", {100.0}, {}, 0.01, 0.5},
        {"conductor", {100.0, 5.0, 1000.0}, {14, 8}, 0.02, 1.0},
        {"resistor", {10.0, 500.0, 20.0}, {10, 12}, 0.02, 1.0},
        // Air in the mesh itself: the sites sit on the ground below it, and
        // in TM the air's nodes are fixed inside the grid.
        {"conductor under air", {100.0, 5.0, 1000.0}, {14, 8}, 0.02, 1.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup s = realistic_mesh();
        const std::string air(s.widths.size(), '0');
        s.heights.insert(s.heights.begin(), c.air_rows, 5.0);
        s.code_rows.assign(c.air_rows, {air, air, air, air});
        std::vector<double> z{0.0};
        for (double h : s.heights) z.push_back(z.back() + h);
        std::vector<double> bounds, thick;  // layer bottoms at mesh node depths
        int row = c.air_rows;
        for (int r : c.layer_rows) {
            thick.push_back(z[row + r] - z[row]);
            row += r;
            bounds.push_back(z[row]);
        }
        s.log_rho = [&](double, double depth) {
            std::size_t i = 0;
            while (i < bounds.size() && depth > bounds[i]) ++i;
            return std::log10(c.rho[i]);
        };
        const fs::path folder = scratch(std::string("oned_") + c.name);
        const std::string iter = write_run(folder, s);
        const std::string resp = (folder / "resp").string();
        int info[5];
        ASSERT_EQ(run_response(iter, resp, info), 0);
        EXPECT_EQ(info[0], static_cast<int>(s.sites.size() * s.frequencies.size() * 4));
        const Modelled m = read_modelled(resp);
        for (std::size_t f = 0; f < s.frequencies.size(); ++f) {
            const cplx zz = layered_impedance(thick, c.rho, s.frequencies[f]);
            const double rho = std::norm(zz) / (2 * pi * s.frequencies[f] * mu0);
            const double phase = std::arg(zz) * 180 / pi;
            for (std::size_t i = 0; i < s.sites.size(); ++i) {
                const int site = static_cast<int>(i + 1), fi = static_cast<int>(f + 1);
                SCOPED_TRACE("site " + std::to_string(site) + " f " +
                             std::to_string(s.frequencies[f]));
                EXPECT_NEAR(std::pow(10.0, m.at({site, fi, 1})) / rho, 1.0, c.rho_tolerance);
                EXPECT_NEAR(std::pow(10.0, m.at({site, fi, 5})) / rho, 1.0, c.rho_tolerance);
                EXPECT_NEAR(m.at({site, fi, 2}), phase, c.phase_tolerance);
                EXPECT_NEAR(m.at({site, fi, 6}), phase - 180.0, c.phase_tolerance);
            }
        }
    }
}

// A missing or unreadable input gives a negative status and no file.
TEST(Mt2dResponse, MissingInputsGiveANegativeStatusAndNoFile) {
    RunSetup s = realistic_mesh();
    s.log_rho = [](double, double) { return 2.0; };
    const char* inputs[] = {"iter", "model", "mesh", "data"};
    for (const char* gone : inputs) {
        SCOPED_TRACE(gone);
        const fs::path folder = scratch(std::string("missing_") + gone);
        const std::string iter = write_run(folder, s);
        fs::remove(folder / gone);
        const std::string resp = (folder / "resp").string();
        EXPECT_LT(run_response(iter, resp), 0);
        EXPECT_FALSE(fs::exists(resp));
    }
    // A mesh that the model does not fit (one row short).
    const fs::path folder = scratch("missing_misfit");
    const std::string iter = write_run(folder, s);
    std::vector<double> short_heights(s.heights.begin(), s.heights.end() - 1);
    write(folder / "mesh", of::format_mesh_file(true, s.widths, short_heights, {}));
    EXPECT_LT(run_response(iter, (folder / "resp").string()), 0);
    EXPECT_FALSE(fs::exists(folder / "resp"));
}

namespace {

// A conductive block (1 ohm m, 400 m to 1.4 km deep, 500 m wide) in a
// 100 ohm m host, centred on `centre` across.
std::function<double(double, double)> block_model(double centre) {
    return [centre](double y, double z) {
        return std::abs(y - centre) < 250.0 && z > 400.0 && z < 1400.0 ? 0.0 : 2.0;
    };
}

}  // namespace

// Mirror symmetry: a mesh and model symmetric about the middle node line
// give the same response at mirrored sites (to rounding; the four-triangle
// cut of every rectangle is itself symmetric).
TEST(Mt2dResponse, ModelSymmetricAboutASiteGivesMirroredResponses) {
    RunSetup s = realistic_mesh();
    // Symmetric inner widths: 100 120 140 160 ... mirrored about the middle.
    for (int j = 0; j < 12; ++j) s.widths[8 + j] = s.widths[31 - j] = 100.0 + 20.0 * (j % 4);
    const auto y = node_positions(s.widths);
    s.log_rho = block_model(y[20]);
    s.sites = {11, 15, 19, 21, 25, 29};  // mirrored pairs about node line 20
    s.frequencies = {30.0, 1.0};
    const fs::path folder = scratch("mirror");
    ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
    const Modelled m = read_modelled((folder / "resp").string());
    const int n = static_cast<int>(s.sites.size());
    for (int f = 1; f <= 2; ++f)
        for (int i = 1; i <= n / 2; ++i)
            for (int t : {1, 2, 5, 6}) {
                SCOPED_TRACE("site " + std::to_string(i) + " type " + std::to_string(t));
                // 1e-5 covers the six significant digits the file carries.
                EXPECT_NEAR(m.at({i, f, t}), m.at({n + 1 - i, f, t}),
                            1e-5 * std::abs(m.at({i, f, t})) + 1e-5);
            }
    // And the block is seen: TM over the block lies well below the host.
    EXPECT_LT(m.at({3, 1, 5}), 2.0 - 0.1);
}

// Halving the mesh spacing brings the response closer to that of a mesh
// with a quarter of the spacing, TE and TM (root-mean-square over sites
// and frequencies of log10 rho and of phase / 100).
TEST(Mt2dResponse, RefiningTheMeshConverges) {
    RunSetup base;
    for (int j = 0; j < 6; ++j) base.widths.push_back(2000.0 / (j + 1));
    for (int j = 0; j < 12; ++j) base.widths.push_back(125.0);
    for (int j = 6; j-- > 0;) base.widths.push_back(2000.0 / (j + 1));
    for (double h = 40; base.heights.size() < 16; h *= 1.35) base.heights.push_back(h);
    const double centre = node_positions(base.widths)[12];
    base.sites = {7, 9, 11, 13, 15, 17};
    base.frequencies = {10.0, 1.0};
    std::map<int, Modelled> result;
    for (int r : {1, 2, 4}) {
        RunSetup s = base;
        s.widths.clear();
        s.heights.clear();
        for (double w : base.widths) s.widths.insert(s.widths.end(), r, w / r);
        for (double h : base.heights) s.heights.insert(s.heights.end(), r, h / r);
        s.block_columns = 2 * r;
        s.layer_rows = r;
        for (int& site : s.sites) site *= r;
        s.log_rho = block_model(centre);
        const fs::path folder = scratch("refine_" + std::to_string(r));
        ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
        result[r] = read_modelled((folder / "resp").string());
    }
    for (int t : {1, 2, 5, 6}) {
        SCOPED_TRACE("type " + std::to_string(t));
        auto distance = [&](int r) {
            double sum = 0;
            for (const auto& [key, v] : result[4])
                if (std::get<2>(key) == t) {
                    const double scale = t == 2 || t == 6 ? 100.0 : 1.0;
                    sum += std::pow((result[r].at(key) - v) / scale, 2);
                }
            return std::sqrt(sum);
        };
        EXPECT_LT(distance(2), distance(1));
        EXPECT_GT(distance(1), 0.0);
    }
}

// The real Occam2D run: iteration 17 and the response Occam2D wrote for it,
// on the same mesh. The two agree once sites sit on Occam2D's node lines
// (measured: 0.050 in log10 rho with sites moved off block edges, 0.032 with
// them moved right of edges), the mesh is closed as Occam2D closes it (0.021
// with our 1-D side and bottom fields: this mesh has 660 m of padding and a
// basement of 1e5 to 5e5 ohm m down to 6 km) and every site takes the
// derivative down its node line as Occam2D does (0.575 where a lateral mean
// of it was taken). Measured now: median differences of 0.0036 in log10 rho
// and 0.12 degrees in phase; every site is held to its figures in the next
// test.
TEST(Mt2dResponse, RealRunAgreesWithOccam2DsOwnResponse) {
    const std::string iter = numtest::data_path("occam2d_run/ITER17.iter");
    const std::string resp = scratch("real.resp").string();
    int info[5];
    ASSERT_EQ(run_response(iter, resp, info), 0);
    const Modelled ours = read_modelled(resp);
    const Modelled occam = read_modelled(numtest::data_path("occam2d_run/RESP17.resp"));
    ASSERT_EQ(ours.size(), occam.size());
    EXPECT_EQ(info[0], static_cast<int>(occam.size()));

    // The program's own reader takes the file with the run's data header.
    std::string bytes, error;
    ASSERT_TRUE(
        of::read_file_bytes(numtest::data_path("occam2d_run/OccamDataFile.dat"), bytes, error));
    of::DataFile header;
    of::Report report;
    ASSERT_TRUE(of::parse_data_file(bytes, "data", of::DataReadLevel::Header, header, report));
    ASSERT_TRUE(of::read_file_bytes(resp, bytes, error));
    of::ResponseFile read;
    EXPECT_TRUE(of::parse_response_file(bytes, "resp", &header, read, report)) << report.text();

    std::vector<double> drho, dphase;
    for (const auto& [key, v] : occam) {
        const double d = std::abs(ours.at(key) - v);
        (std::get<2>(key) == 5 ? drho : dphase).push_back(d);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "real run: median |d log10 rho| %.4f (max %.4f), median |d phase| %.3f deg (max %.3f)\n",
        median(drho), *std::max_element(drho.begin(), drho.end()), median(dphase),
        *std::max_element(dphase.begin(), dphase.end()));
    EXPECT_LT(median(drho), 0.01);
    EXPECT_LT(median(dphase), 0.5);
}

// Every datum of the real run against Occam2D's own response: no site parts
// from it by more than 0.025 in log10 rho or 2 degrees in phase (measured:
// 0.023 and 1.9). The largest differences lie at the four lowest
// frequencies (10 to 37 Hz), alike at every site: there the whole mesh
// (6 km deep, 3.6 km wide, its basement 1e5 to 5e5 ohm m) lies within a
// skin depth, and the response turns on how the mesh is closed.
TEST(Mt2dRealRun, EverySiteAgreesWithOccam2DsOwnResponse) {
    const std::string resp = scratch("real_every_site.resp").string();
    ASSERT_EQ(run_response(numtest::data_path("occam2d_run/ITER17.iter"), resp), 0);
    const Modelled ours = read_modelled(resp);
    const Modelled occam = read_modelled(numtest::data_path("occam2d_run/RESP17.resp"));
    ASSERT_EQ(ours.size(), occam.size());
    struct Largest {
        double difference = 0.0;
        int site = 0, frequency = 0;
    } rho, phase;
    for (const auto& [key, value] : occam) {
        const auto [site, frequency, type] = key;
        Largest& largest = type == 5 ? rho : phase;
        const double d = std::abs(ours.at(key) - value);
        if (d > largest.difference) largest = {d, site, frequency};
    }
    std::printf(
        "real run: largest |d log10 rho| %.4f (site %d, frequency %d), "
        "|d phase| %.2f deg (site %d, frequency %d)\n",
        rho.difference, rho.site, rho.frequency, phase.difference, phase.site, phase.frequency);
    EXPECT_LE(rho.difference, 0.025);
    EXPECT_LE(phase.difference, 2.0);
}

// A conductive block in a resistive host: TM apparent resistivity jumps
// across the block's edges (charges on the contacts), TE varies smoothly
// (induction only); the site over the block's middle reads lower than the
// host's 1-D value in both modes. Thresholds from the physics' size, not
// from a run: TM's largest step between neighbouring sites is at least
// twice TE's.
TEST(Mt2dResponse, ConductiveBlockShowsChargesInTmAndInductionInTe) {
    RunSetup s = realistic_mesh();
    for (int j = 0; j < 12; ++j) s.widths[8 + j] = s.widths[31 - j] = 100.0 + 20.0 * (j % 4);
    const auto y = node_positions(s.widths);
    s.log_rho = [c = y[20]](double yy, double z) {
        return std::abs(yy - c) < 600.0 && z > 60.0 && z < 600.0 ? 0.0 : 2.0;
    };
    s.sites.clear();
    for (int j = 9; j <= 31; j += 2) s.sites.push_back(j);
    s.frequencies = {10.0, 1000.0};
    const fs::path folder = scratch("block");
    ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
    const Modelled m = read_modelled((folder / "resp").string());
    double te_step = 0, tm_step = 0;
    for (int i = 1; i < static_cast<int>(s.sites.size()); ++i) {
        te_step = std::max(te_step, std::abs(m.at({i + 1, 1, 1}) - m.at({i, 1, 1})));
        tm_step = std::max(tm_step, std::abs(m.at({i + 1, 1, 5}) - m.at({i, 1, 5})));
    }
    EXPECT_GT(tm_step, 2.0 * te_step);
    const int middle = 6;  // node line 19, over the block
    EXPECT_LT(m.at({middle, 1, 1}), 2.0 - 0.1);
    EXPECT_LT(m.at({middle, 1, 5}), 2.0 - 0.1);
    // At 1 kHz the skin depth in the host is 160 m: the outermost sites,
    // some five skin depths from the block's edges, see the host alone.
    for (int site : {1, static_cast<int>(s.sites.size())}) {
        SCOPED_TRACE(testing::Message() << "site " << site);
        EXPECT_NEAR(m.at({site, 2, 1}), 2.0, 0.005);
        EXPECT_NEAR(m.at({site, 2, 5}), 2.0, 0.005);
        EXPECT_NEAR(m.at({site, 2, 2}), 45.0, 0.5);
        EXPECT_NEAR(m.at({site, 2, 6}), -135.0, 0.5);
    }
}

// Occam2D's site rule: the nearest node line, the right one of two when a
// site lies exactly halfway; block edges do not move a site, and two sites
// may share a line.
TEST(Mt2dSites, EachSiteTakesTheNearestNodeLineTheRightOneWhenHalfway) {
    // Uneven node lines; with blocks of two columns the lines 0, 2 and 4
    // are block edges. Far from the origin, in single precision 5e6 + 0.1
    // and 5e6 + 0.2 would both be 5e6 and the lines 5e6 + 0.3 and + 0.6
    // one line.
    const std::vector<double> lines{0.0, 100.0, 250.0, 300.0, 480.0};
    const std::vector<double> far{5e6, 5e6 + 0.3, 5e6 + 0.6};
    struct Case {
        const char* name;
        const std::vector<double>* lines;
        double offset;
        int line;
    };
    const Case cases[] = {
        {"on a node line", &lines, 100.0, 1},
        {"exactly halfway: the right line", &lines, 175.0, 2},
        {"a little left of halfway", &lines, 174.9, 1},
        {"on a block's right edge", &lines, 250.0, 2},
        {"nearest a block's right edge, left of it", &lines, 240.0, 2},
        {"nearest a block's left edge, right of it", &lines, 260.0, 2},
        {"on the mesh's first line", &lines, 0.0, 0},
        {"on the mesh's last line", &lines, 480.0, 4},
        {"rounded just outside the first line", &lines, -0.04, 0},
        {"rounded just outside the last line", &lines, 480.04, 4},
        {"far out, a tenth of a metre past a line", &far, 5e6 + 0.1, 0},
        {"far out, a tenth of a metre before the next", &far, 5e6 + 0.2, 1},
        {"far out, a tenth of a metre past the next", &far, 5e6 + 0.4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> got;
        ASSERT_TRUE(numlib::mt2d::site_node_lines(*c.lines, {c.offset}, got));
        EXPECT_EQ(got, std::vector<int>{c.line});
    }
    // Two sites closer than a cell share its nearer line; order is free.
    std::vector<int> got;
    ASSERT_TRUE(numlib::mt2d::site_node_lines(lines, {299.0, 290.0, 20.0}, got));
    EXPECT_EQ(got, (std::vector<int>{3, 3, 0}));
    // A site off the mesh is refused.
    EXPECT_FALSE(numlib::mt2d::site_node_lines(lines, {120.0, 481.0}, got));
    EXPECT_FALSE(numlib::mt2d::site_node_lines(lines, {-1.0}, got));
}

// MT2DRESPONSE solves each site on the line the rule picks, in double
// precision from the mesh file, and solves two sites on one line instead of
// refusing the run: every site's response is that of a site placed exactly
// on its line.
TEST(Mt2dResponse, SitesAreSolvedOnTheNodeLinesOfOccam2DsRule) {
    RunSetup s;
    // Padding, then inner columns with two of 0.3 m; blocks of two columns,
    // so the even node lines are block edges. The first node line lies at
    // 5e6 - 12750 m and the inner ones from 5e6 on.
    const std::vector<double> pad{6400, 3200, 1600, 800, 400, 200, 100, 50};
    const std::vector<double> inner{20, 30, 20, 30, 0.3, 0.3, 20, 30, 20, 30};
    s.widths = pad;
    s.widths.insert(s.widths.end(), inner.begin(), inner.end());
    s.widths.insert(s.widths.end(), pad.rbegin(), pad.rend());
    for (double h = 5; s.heights.size() < 30; h *= 1.3) s.heights.push_back(h);
    s.origin = 5e6 - 12750;
    const auto y = node_positions(s.widths);
    // A top layer of blocks alternating between 10 and 1000 ohm m over 100
    // ohm m, so that neighbouring lines answer differently.
    s.log_rho = [y](double yy, double z) {
        if (z > 10) return 2.0;
        const auto right = std::upper_bound(y.begin(), y.end(), yy) - y.begin();
        return (right - 1) / 2 % 2 ? 3.0 : 1.0;
    };
    const double at = 5e6;  // node line 8
    struct Placed {
        const char* name;
        double offset;
        int line;
    };
    const Placed placed[] = {
        {"on a node line", at + 20, 9},
        {"exactly halfway: the right line", at + 35, 10},
        {"a little left of halfway", at + 34.9, 9},
        {"nearest a block's right edge, left of it", at + 45, 10},
        {"nearest a block's left edge, right of it", at + 55, 10},
        {"two sites in one cell, the first", at + 62, 11},
        {"two sites in one cell, the second", at + 64, 11},
        {"a tenth of a metre past a line", at + 100.1, 12},
        {"a tenth of a metre before the next", at + 100.2, 13},
    };
    const std::vector<int> reference_lines{9, 10, 11, 12, 13};
    for (const Placed& p : placed) s.site_offsets.push_back(p.offset);
    for (int line : reference_lines)
        s.site_offsets.push_back(s.origin + y[static_cast<std::size_t>(line)]);
    s.frequencies = {1000.0, 10.0};
    const fs::path folder = scratch("site_rule");
    ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
    const Modelled m = read_modelled((folder / "resp").string());
    const int n = static_cast<int>(std::size(placed));
    auto reference = [&](int line) {
        const auto it = std::find(reference_lines.begin(), reference_lines.end(), line);
        return n + 1 + static_cast<int>(it - reference_lines.begin());
    };
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(placed[i].name);
        for (int f = 1; f <= 2; ++f)
            for (int t : s.types)
                EXPECT_EQ(m.at({i + 1, f, t}), m.at({reference(placed[i].line), f, t}));
    }
    // Neighbouring lines do answer differently (1 kHz TM).
    for (std::size_t a = 1; a < reference_lines.size(); ++a)
        EXPECT_GT(std::abs(m.at({reference(reference_lines[a]), 1, 5}) -
                           m.at({reference(reference_lines[a - 1]), 1, 5})),
                  1e-3);
}

// Two quarter spaces of 100 and 10 ohm m meeting at a node line, a site on
// the contact: Ey jumps there (the current across the contact is
// continuous, rho is not), and the site takes Ey of the block to its right,
// as Occam2D does. Its TM resistivity equals the limit from the right (the
// site 0.5 m right of the contact, at frequencies whose skin depths are
// kilometres) and that from the left times (rho right / rho left)^2, each
// within 1 %; either way round.
TEST(Mt2dResponse, TmOnAVerticalContactTakesTheRightHandBlock) {
    for (const auto& [left, right] : {std::pair{100.0, 10.0}, std::pair{10.0, 100.0}}) {
        SCOPED_TRACE(testing::Message() << left << " | " << right << " ohm m");
        RunSetup s;
        std::vector<double> inner, pad;
        for (double w : {64.0, 32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5})
            inner.insert(inner.end(), 2, w);
        for (double w = 100; pad.size() < 10; w *= 1.6) pad.push_back(w);
        s.widths.assign(pad.rbegin(), pad.rend());
        s.widths.insert(s.widths.end(), inner.begin(), inner.end());
        const int contact = static_cast<int>(s.widths.size());
        s.widths.insert(s.widths.end(), inner.rbegin(), inner.rend());
        s.widths.insert(s.widths.end(), pad.begin(), pad.end());
        for (double h = 0.5; s.heights.size() < 50; h *= 1.25) s.heights.push_back(h);
        const double yc = node_positions(s.widths)[static_cast<std::size_t>(contact)];
        s.log_rho = [yc, l = std::log10(left), r = std::log10(right)](double yy, double) {
            return yy < yc ? l : r;
        };
        s.sites = {contact - 1, contact, contact + 1};  // -0.5, 0 and +0.5 m
        s.frequencies = {1.0, 0.1};
        s.types = {5};
        const fs::path folder = scratch("contact");
        ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
        const Modelled m = read_modelled((folder / "resp").string());
        for (int f = 1; f <= 2; ++f) {
            const double on = std::pow(10.0, m.at({2, f, 5}));
            EXPECT_NEAR(on / std::pow(10.0, m.at({3, f, 5})), 1.0, 0.01);
            EXPECT_NEAR(on / std::pow(10.0, m.at({1, f, 5})), std::pow(right / left, 2),
                        0.01 * std::pow(right / left, 2));
        }
    }
}

namespace {

// A site over a 1 ohm m half-space, nine skin depths (1 kHz) from the
// 1e5 ohm m columns at the mesh's edges, under rows of 1.6 m: its field
// down the node line is that of the half-space, e^{-kz} (E in TE, H in TM),
// and the host's (the resistive edge) barely bends over a row.
RunSetup half_space_beside_resistive_edges() {
    RunSetup s;
    s.widths.assign(4, 50.0);
    s.widths.insert(s.widths.end(), 30, 10.0);
    s.widths.insert(s.widths.end(), 4, 50.0);
    s.heights.assign(12, 1.6);
    for (double h = 2.0; s.heights.size() < 36; h *= 1.3) s.heights.push_back(h);
    s.block_columns = 1;
    s.log_rho = [](double y, double) { return y < 200.0 || y > 500.0 ? 5.0 : 0.0; };
    s.sites = {18, 19, 20};
    s.frequencies = {1000.0};
    return s;
}

}  // namespace

// Each site takes the vertical derivative of the field as Occam2D does, down
// its node line: from a parabola through the site node and the two below it
// when the two rows under the site are one block, from a straight line
// through two nodes when they are two blocks, even of one resistivity.
// Expected values by hand from e^{-kz} at the node depths 0, h and 2h:
// slope (-3 + 4 e^{-kh} - e^{-2kh}) / 2h or (e^{-kh} - 1) / h, and then
// Z = -i w mu E / E' in TE and Z = -rho H' / H in TM. The two part by 0.043
// in log10 rho and 2.5 degrees (the true derivative lies within 0.0004 and
// 0.36 degrees of the parabola's); the tolerances, 0.003 and 0.3 degrees,
// hold the finite elements' own error, the edges' pull and the host's bend
// (measured: 0.0006 and 0.18 degrees in TE, 0.00003 and 0.01 in TM).
TEST(Mt2dResponse, SitesTakeTheDerivativeDownTheirNodeLineAsOccam2DDoes) {
    const double f = 1000.0, h = 1.6, w = 2 * pi * f, sigma = 1.0;
    const cplx iwm(0.0, w * mu0), k = std::sqrt(iwm * sigma), e1 = std::exp(-k * h);
    struct Case {
        const char* name;
        int layer_rows;
        cplx slope;  // of e^{-kz} at the surface
    };
    const Case cases[] = {
        {"rows 0 and 1 one block: a parabola", 2, (-3.0 + 4.0 * e1 - e1 * e1) / (2.0 * h)},
        {"rows 0 and 1 two blocks of one resistivity: a straight line", 1, (e1 - 1.0) / h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup s = half_space_beside_resistive_edges();
        s.layer_rows = c.layer_rows;
        const fs::path folder = scratch("node_line_" + std::to_string(c.layer_rows));
        ASSERT_EQ(run_response(write_run(folder, s), (folder / "resp").string()), 0);
        const Modelled m = read_modelled((folder / "resp").string());
        const cplx te = -iwm / c.slope, tm = -c.slope / sigma;
        for (int site = 1; site <= 3; ++site) {
            SCOPED_TRACE(testing::Message() << "site " << site);
            EXPECT_NEAR(m.at({site, 1, 1}), std::log10(std::norm(te) / (w * mu0)), 0.003);
            EXPECT_NEAR(m.at({site, 1, 2}), std::arg(te) * 180 / pi, 0.3);
            EXPECT_NEAR(m.at({site, 1, 5}), std::log10(std::norm(tm) / (w * mu0)), 0.003);
            EXPECT_NEAR(m.at({site, 1, 6}), std::arg(tm) * 180 / pi - 180.0, 0.3);
        }
    }
}
