// The nested-dissection factorisation behind the 2-D MT solver, against a
// dense LU with pivoting.
#include "lattice_ldlt.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using cplx = std::complex<double>;

// A random complex symmetric matrix on the unknowns of a lattice, each
// coupled to its eight neighbours, whose real part is positive definite
// (diagonally dominant) and whose imaginary part is indefinite; loaded into
// the solver and into a dense matrix over the unknowns (numbered by node).
struct Problem {
    std::vector<int> unknown_of;  // by node, -1 when fixed
    Eigen::MatrixXcd dense;
    Eigen::VectorXcd rhs;
};

Problem random_problem(int across, int down, const std::vector<char>& free, unsigned seed,
                       const numlib::LatticeOrdering& ordering, numlib::LatticeLdlt& solver) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p;
    int n = 0;
    for (char f : free) p.unknown_of.push_back(f ? n++ : -1);
    p.dense = Eigen::MatrixXcd::Zero(n, n);
    p.rhs = Eigen::VectorXcd::Zero(n);
    solver.reset(ordering);
    for (int x = 0; x < across; ++x)
        for (int y = 0; y < down; ++y) {
            const int a = x * down + y, ia = p.unknown_of[static_cast<std::size_t>(a)];
            if (ia < 0) continue;
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy <= 0) continue;  // each pair once
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= across || yy < 0 || yy >= down) continue;
                    const int b = xx * down + yy, ib = p.unknown_of[static_cast<std::size_t>(b)];
                    if (ib < 0) continue;
                    const cplx v(u(gen), 5.0 * u(gen));
                    solver.add(ordering.slot(b, a), v);  // either order names the entry
                    p.dense(ia, ib) += v;
                    p.dense(ib, ia) += v;
                }
            const cplx d(9.0 + u(gen), 10.0 * u(gen));
            solver.add(ordering.slot(a, a), d);
            p.dense(ia, ia) += d;
            const cplx r(u(gen), u(gen));
            solver.add_rhs(a, r);
            p.rhs(ia) = r;
        }
    return p;
}

TEST(LatticeLdlt, SolvesLikeADenseLuWithPivoting) {
    struct Case {
        const char* name;
        int across, down;
        int fixed_every;  // every so many nodes fixed (0: none)
        int wanted;       // nodes read back: 0 all, else every so many
    };
    const Case cases[] = {
        {"one node", 1, 1, 0, 0},
        {"one line down", 1, 40, 0, 0},
        {"one line across", 40, 1, 0, 0},
        {"square", 23, 23, 0, 0},
        {"long thin strip", 150, 6, 0, 0},
        {"tall strip", 5, 90, 0, 0},
        {"fixed nodes scattered", 31, 17, 7, 0},
        {"some nodes wanted", 37, 29, 0, 61},
        {"fixed and wanted", 44, 19, 5, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> free(static_cast<std::size_t>(c.across) * c.down, 1);
        if (c.fixed_every > 0)
            for (std::size_t v = 0; v < free.size(); v += static_cast<std::size_t>(c.fixed_every))
                free[v] = 0;
        std::vector<int> wanted;
        if (c.wanted > 0)
            for (int v = 0; v < c.across * c.down; v += c.wanted) wanted.push_back(v);
        const numlib::LatticeOrdering ordering(c.across, c.down, free, wanted);
        numlib::LatticeLdlt solver;
        const Problem p =
            random_problem(c.across, c.down, free, static_cast<unsigned>(c.across * 131 + c.down),
                           ordering, solver);
        ASSERT_EQ(ordering.unknowns(), p.dense.rows());
        const Eigen::VectorXcd expected = p.dense.partialPivLu().solve(p.rhs);
        ASSERT_TRUE(solver.factor_and_solve());
        double err = 0.0;
        int read = 0;
        for (int v = 0; v < c.across * c.down; ++v) {
            const int i = p.unknown_of[static_cast<std::size_t>(v)];
            const bool want = c.wanted == 0 || v % c.wanted == 0;
            if (i < 0 || !want) continue;
            err = std::max(err, std::abs(solver.solution(v) - expected(i)));
            ++read;
        }
        EXPECT_GT(read, 0);
        EXPECT_LT(err, 1e-12 * std::max(1.0, expected.cwiseAbs().maxCoeff()));
    }
}

// Far fewer numbers than a band one node line wide on a square lattice:
// the point of the ordering.
TEST(LatticeLdlt, NestedDissectionNeedsLessMemoryThanABand) {
    const int across = 120, down = 120;
    const std::vector<char> free(static_cast<std::size_t>(across) * down, 1);
    const numlib::LatticeOrdering ordering(across, down, free, {});
    const std::size_t band_bytes =
        static_cast<std::size_t>(across) * down * (down + 2) * sizeof(cplx);
    EXPECT_LT(ordering.workspace_bytes(), band_bytes / 2);
}

TEST(LatticeLdlt, ZeroOrNonFinitePivotIsRefused) {
    // Two unknowns whose second pivot becomes 1 - 1 * 1 = 0.
    const std::vector<char> free{1, 1};
    const numlib::LatticeOrdering ordering(1, 2, free, {});
    numlib::LatticeLdlt solver;
    solver.reset(ordering);
    solver.add(ordering.slot(0, 0), 1.0);
    solver.add(ordering.slot(0, 1), 1.0);
    solver.add(ordering.slot(1, 1), 1.0);
    EXPECT_FALSE(solver.factor_and_solve());

    solver.reset(ordering);
    solver.add(ordering.slot(0, 0), std::numeric_limits<double>::quiet_NaN());
    solver.add(ordering.slot(1, 1), 1.0);
    EXPECT_FALSE(solver.factor_and_solve());
}

}  // namespace
