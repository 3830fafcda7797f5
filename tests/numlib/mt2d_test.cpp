// The 2-D MT forward response MT2DRESPONSE, run on Occam2D run folders
// written here and on a real run.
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
    std::string error;
    ASSERT_TRUE(of::write_file_bytes(p.string(), text, error)) << error;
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

// The real Occam2D run: iteration 17 and the response Occam2D wrote for it.
// The mesh is the same, but Occam2D's own solver differs in detail, so the
// agreement is not to the last digit. Measured: median differences of 0.032
// in log10 rho and 1.5 degrees in phase. What is left is Occam2D's: ours
// does not move when the mesh is refined (columns x2, rows x4), padded by
// 100 km or deepened, while Occam2D's values sit where a three-point
// derivative down the site's node line on this mesh puts them (3 % high at
// 2 to 6 kHz), and at 10 Hz its phase is 2 degrees higher at every site:
// there the 1e5 ohm m basement reaches far beyond the mesh and how a solver
// closes it decides the phase (1e-5 S/m under the edge columns' 1-D
// profiles instead of their own 2e-6 and 4e-6 moves ours by 3.4 degrees).
// Solving the sites that lie left of a first-layer block edge on the node
// line left of it (where the viewer shows them) instead of right of it
// (where Occam2D solves them) made it 0.050.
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
    EXPECT_LT(median(drho), 0.04);
    EXPECT_LT(median(dphase), 2.0);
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
