// The complex symmetric band factorisation behind the 2-D MT solver,
// against a dense LU with pivoting.
#include "band_ldlt.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using cplx = std::complex<double>;

// A random complex symmetric band matrix whose real part is positive
// definite (diagonally dominant) and whose imaginary part is indefinite,
// as a band and as a dense matrix.
void random_matrix(int n, int b, unsigned seed, numlib::ComplexSymmetricBand& band,
                   Eigen::MatrixXcd& dense) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    band.reset(n, b);
    dense = Eigen::MatrixXcd::Zero(n, n);
    const int w = std::min(b, std::max(n - 1, 0));
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i <= std::min(n - 1, j + w); ++i) {
            const cplx v(u(gen), 5.0 * u(gen));
            band.add(j, i, v);  // either triangle may be given
            dense(i, j) += v;
            dense(j, i) += v;
        }
    for (int i = 0; i < n; ++i) {
        const cplx d(2.0 * w + 1.0 + u(gen), 10.0 * u(gen));
        band.add(i, i, d);
        dense(i, i) += d;
    }
}

TEST(ComplexSymmetricBand, SolvesLikeADenseLuWithPivoting) {
    struct Case {
        int n, b;
    };
    // A 1 x 1, a diagonal, a band wider than the matrix, narrow and wide.
    for (const Case c : {Case{1, 0}, Case{6, 0}, Case{5, 9}, Case{40, 3}, Case{300, 31}}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << ", b " << c.b);
        numlib::ComplexSymmetricBand band;
        Eigen::MatrixXcd dense;
        random_matrix(c.n, c.b, static_cast<unsigned>(c.n * 131 + c.b), band, dense);
        Eigen::VectorXcd rhs = Eigen::VectorXcd::Random(c.n);
        const Eigen::VectorXcd expected = dense.partialPivLu().solve(rhs);
        ASSERT_TRUE(band.factor());
        std::vector<cplx> x(rhs.data(), rhs.data() + c.n);
        band.solve(x);
        double err = 0.0;
        for (int i = 0; i < c.n; ++i) err = std::max(err, std::abs(x[i] - expected[i]));
        EXPECT_LT(err, 1e-12 * std::max(1.0, expected.cwiseAbs().maxCoeff()));
    }
}

TEST(ComplexSymmetricBand, ZeroOrNonFinitePivotIsRefused) {
    numlib::ComplexSymmetricBand band;
    band.reset(3, 1);
    band.add(0, 0, 1.0);
    band.add(1, 0, 1.0);
    band.add(1, 1, 1.0);  // the second pivot becomes 1 - 1*1 = 0
    band.add(2, 2, 1.0);
    EXPECT_FALSE(band.factor());

    band.reset(2, 1);
    band.add(0, 0, std::numeric_limits<double>::quiet_NaN());
    band.add(1, 1, 1.0);
    EXPECT_FALSE(band.factor());
}

}  // namespace
