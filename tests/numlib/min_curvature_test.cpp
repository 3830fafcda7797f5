// The minimum-curvature surface behind MINC: the multigrid solver that large
// grids use against the direct factorisation, on grids small enough for
// both.
#include "min_curvature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using numlib::CurvaturePoint;
using numlib::CurvatureSolver;
using numlib::minimum_curvature;

namespace {

struct Difference {
    double max = 0, rms = 0;
};

Difference difference(const std::vector<double>& a, const std::vector<double>& b) {
    Difference d;
    for (std::size_t k = 0; k < a.size(); ++k) {
        d.max = std::max(d.max, std::abs(a[k] - b[k]));
        d.rms += (a[k] - b[k]) * (a[k] - b[k]);
    }
    d.rms = std::sqrt(d.rms / static_cast<double>(a.size()));
    return d;
}

double bilinear(const std::vector<double>& u, int nx, int ny, double x, double y) {
    const int i = std::clamp(static_cast<int>(std::floor(x)), 0, nx - 2);
    const int j = std::clamp(static_cast<int>(std::floor(y)), 0, ny - 2);
    const double tx = x - i, ty = y - j;
    auto at = [&](int a, int b) { return u[static_cast<std::size_t>(a + nx * b)]; };
    return (1 - tx) * (1 - ty) * at(i, j) + tx * (1 - ty) * at(i + 1, j) +
           (1 - tx) * ty * at(i, j + 1) + tx * ty * at(i + 1, j + 1);
}

}  // namespace

TEST(MinimumCurvatureSolvers, MultigridAgreesWithTheDirectSolve) {
    // Scattered points of a wavy field with a step (spread about 8), and a
    // case whose points crowd into one corner and leave most of the grid to
    // the surface's own shape. Both solvers honour the points to 1e-9 of
    // the spread, so their surfaces may differ by a few times that near
    // the points and more far from them: limits 1e-6 (max) and 1e-7 (RMS)
    // of the spread, far below the single-precision grid file (6e-8
    // relative).
    struct Case {
        const char* what;
        int nx, ny, points;
        double ratio, x_reach, y_reach;
    };
    const Case cases[] = {
        {"scattered", 180, 140, 400, 1.3, 1.0, 1.0},
        {"one corner", 150, 160, 60, 0.5, 0.3, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> ux(0, (c.nx - 1) * c.x_reach),
            uy(0, (c.ny - 1) * c.y_reach);
        std::vector<CurvaturePoint> pts;
        for (int k = 0; k < c.points; ++k) {
            const double x = ux(rng), y = uy(rng);
            pts.push_back({x, y, 3 * std::sin(x / 13) * std::cos(y / 9) + (x > 70 ? 2.0 : 0.0)});
        }
        const auto direct = minimum_curvature(c.nx, c.ny, c.ratio, pts, CurvatureSolver::direct);
        const auto multigrid =
            minimum_curvature(c.nx, c.ny, c.ratio, pts, CurvatureSolver::multigrid);
        ASSERT_EQ(direct.size(), static_cast<std::size_t>(c.nx * c.ny));
        ASSERT_EQ(multigrid.size(), direct.size());
        const Difference d = difference(multigrid, direct);
        const double spread = 8.0;
        EXPECT_LT(d.max, 1e-6 * spread);
        EXPECT_LT(d.rms, 1e-7 * spread);
    }
}

TEST(MinimumCurvatureSolvers, MultigridReproducesAPlaneAndHonoursItsPoints) {
    const int nx = 130, ny = 100;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> ux(0, nx - 1), uy(0, ny - 1);
    auto plane = [](double x, double y) { return 5 + 0.03 * x - 0.02 * y; };
    std::vector<CurvaturePoint> pts;
    for (int k = 0; k < 200; ++k) {
        const double x = ux(rng), y = uy(rng);
        pts.push_back({x, y, plane(x, y)});
    }
    // A plane costs no energy, so it is the surface, up to what the
    // formulation itself allows: the tiny pull towards the mean and the
    // stopping rule (points met to 1e-9 of their spread) bend the far
    // corners by about 1e-5 of the values (5 to 9) on this grid, the same
    // for both solvers. Limits: 2e-5 from the plane, 1e-6 between them.
    const auto direct = minimum_curvature(nx, ny, 1.0, pts, CurvatureSolver::direct);
    const auto multigrid = minimum_curvature(nx, ny, 1.0, pts, CurvatureSolver::multigrid);
    ASSERT_EQ(direct.size(), static_cast<std::size_t>(nx * ny));
    ASSERT_EQ(multigrid.size(), direct.size());
    std::vector<double> exact(direct.size());
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) exact[static_cast<std::size_t>(i + nx * j)] = plane(i, j);
    EXPECT_LT(difference(multigrid, exact).max, 2e-5);
    EXPECT_LT(difference(direct, exact).max, 2e-5);
    EXPECT_LT(difference(multigrid, direct).max, 1e-6);

    // A rough field: points on nodes keep their values there, points
    // between nodes are met by the bilinear interpolation (to 1e-9 of the
    // spread, 20).
    pts.clear();
    for (int k = 0; k < 150; ++k) {
        const bool on_node = k % 2 == 0;
        const double x = on_node ? (k * 7) % nx : ux(rng);
        const double y = on_node ? (k * 13) % ny : uy(rng);
        pts.push_back({x, y, 10 * std::sin(x * y / 50)});
    }
    const auto u = minimum_curvature(nx, ny, 2.0, pts, CurvatureSolver::multigrid);
    ASSERT_EQ(u.size(), static_cast<std::size_t>(nx * ny));
    for (const CurvaturePoint& p : pts) {
        // Points that share a cell with another can only be met together;
        // these are all apart by construction or chance, and a miss shows.
        EXPECT_NEAR(bilinear(u, nx, ny, p.x, p.y), p.v, 2e-8) << p.x << "," << p.y;
    }
}

TEST(MinimumCurvatureSolvers, AllPointsInOneCell) {
    // Four points in one cell of a large grid: the surface through them is
    // the same from both solvers, and off the cell it stays bounded by the
    // linear trend the points set (no blow-up from the nearly free grid).
    const int nx = 120, ny = 90;
    const std::vector<CurvaturePoint> pts{
        {40.1, 30.2, 1.0}, {40.9, 30.1, 2.0}, {40.2, 30.8, 1.5}, {40.8, 30.9, 2.5}};
    const auto direct = minimum_curvature(nx, ny, 1.0, pts, CurvatureSolver::direct);
    const auto multigrid = minimum_curvature(nx, ny, 1.0, pts, CurvatureSolver::multigrid);
    ASSERT_EQ(multigrid.size(), static_cast<std::size_t>(nx * ny));
    const Difference d = difference(multigrid, direct);
    // Values reach about 100 at the far corners (slope about 1 per node).
    EXPECT_LT(d.max, 1e-6 * 100);
    for (const CurvaturePoint& p : pts)
        EXPECT_NEAR(bilinear(multigrid, nx, ny, p.x, p.y), p.v, 1e-8);
}

TEST(MinimumCurvatureSolvers, SameSurfaceWhateverTheThreadCount) {
    // A grid large enough for the solve to be shared among threads: one,
    // three and eight threads give the same surface to the last bit, and it
    // honours its points.
    const int nx = 420, ny = 290;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(0.2, 0.8);
    std::vector<CurvaturePoint> pts;  // one to a block of the grid, so none share a cell
    for (int a = 0; a < 25; ++a)
        for (int b = 0; b < 20; ++b) {
            const double x = (a + jitter(rng)) * (nx - 1) / 25,
                         y = (b + jitter(rng)) * (ny - 1) / 20;
            pts.push_back({x, y, std::sin(x / 30) * std::cos(y / 20) + (x > 200 ? 2.0 : 0.0)});
        }
    std::vector<std::vector<double>> surfaces;
    for (int threads : {1, 3, 8}) {
        numlib::set_minimum_curvature_threads(threads);
        surfaces.push_back(minimum_curvature(nx, ny, 1.1, pts, CurvatureSolver::multigrid));
    }
    numlib::set_minimum_curvature_threads(0);
    ASSERT_EQ(surfaces[0].size(), static_cast<std::size_t>(nx * ny));
    EXPECT_TRUE(surfaces[1] == surfaces[0]);
    EXPECT_TRUE(surfaces[2] == surfaces[0]);
    double worst = 0;
    for (const CurvaturePoint& p : pts)
        worst = std::max(worst, std::abs(bilinear(surfaces[0], nx, ny, p.x, p.y) - p.v));
    EXPECT_LT(worst, 1e-7);
}
