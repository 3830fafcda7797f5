// CUBSPL and CUBVAL: the not-a-knot spline and awkward point sets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qnd_numlib.h"

namespace {

struct Spline {
    std::vector<double> x, coef;
    int n = 0;
    Spline(std::vector<double> xs, const std::vector<double>& ys, int begin = 0, int end = 0)
        : x(std::move(xs)), coef(4 * x.size(), 0.0), n(static_cast<int>(x.size())) {
        for (int i = 0; i < n; ++i) coef[i] = ys[i];
        CUBSPL(&n, x.data(), coef.data(), &begin, &end);
    }
    double operator()(double p) const { return CUBVAL(&n, x.data(), coef.data(), &p); }
};

double cubic(double x) { return 2 - x + 0.5 * x * x - 0.25 * x * x * x; }

}  // namespace

TEST(Spline, ReproducesACubicInsideAndOutside) {
    // Not-a-knot conditions hold for any cubic, so the spline is the cubic
    // itself (de Boor); the end pieces extend it. Tolerance 1e-9 (rounding).
    const std::vector<double> xs{-2.0, -1.3, 0.0, 0.4, 1.7, 2.0, 3.5};
    std::vector<double> ys;
    for (double x : xs) ys.push_back(cubic(x));
    const Spline s(xs, ys);
    for (int i = 0; i < s.n; ++i) EXPECT_DOUBLE_EQ(s.coef[i], ys[i]);  // first column: values
    for (double p : {-5.0, -2.0, -1.9, 0.2, 1.0, 2.0, 3.4, 3.5, 6.0})
        EXPECT_NEAR(s(p), cubic(p), 1e-9 * (1 + std::abs(cubic(p)))) << p;
    // The columns are the derivatives at the points: f'(0) = -1, f''(0) = 1,
    // f''' = -1.5 (hand calculation).
    EXPECT_NEAR(s.coef[2 + s.n], -1.0, 1e-9);
    EXPECT_NEAR(s.coef[2 + 2 * s.n], 1.0, 1e-9);
    EXPECT_NEAR(s.coef[2 + 3 * s.n], -1.5, 1e-9);
}

TEST(Spline, GivenEndConditions) {
    // Clamped with the cubic's own end slopes, or its own end curvatures,
    // the spline is again the cubic. f'(x) = -1 + x - 0.75 x^2,
    // f''(x) = 1 - 1.5 x (hand calculation); tolerance 1e-9.
    const std::vector<double> xs{0.0, 1.0, 2.5, 3.0, 4.0};
    std::vector<double> ys;
    for (double x : xs) ys.push_back(cubic(x));
    for (int cond : {1, 2}) {
        SCOPED_TRACE(cond);
        Spline s(xs, ys);  // recomputed below with the conditions
        s.coef.assign(4 * xs.size(), 0.0);
        for (int i = 0; i < s.n; ++i) s.coef[i] = ys[i];
        const int n = s.n;
        if (cond == 1) {
            s.coef[n] = -1 + 0 - 0;
            s.coef[2 * n - 1] = -1 + 4 - 0.75 * 16;
        } else {
            s.coef[2 * n] = 1;
            s.coef[3 * n - 1] = 1 - 1.5 * 4;
        }
        CUBSPL(&s.n, s.x.data(), s.coef.data(), &cond, &cond);
        for (double p : {0.5, 1.7, 3.9}) EXPECT_NEAR(s(p), cubic(p), 1e-9) << p;
    }
}

TEST(Spline, FewPointsAndAwkwardPositions) {
    // Two points: the straight line; three: the parabola through them
    // (y = x^2 through 0, 1, 2: hand calculation).
    EXPECT_NEAR(Spline({1.0, 3.0}, {2.0, 6.0})(5.0), 10.0, 1e-12);
    EXPECT_NEAR(Spline({0.0, 1.0, 2.0}, {0.0, 1.0, 4.0})(3.0), 9.0, 1e-12);
    EXPECT_NEAR(Spline({4.0}, {7.0})(-1.0), 7.0, 0.0);

    // A repeated position is one point at the mean ordinate (1 and 3 at
    // x = 1 give 2); every value stays finite.
    const Spline rep({0.0, 1.0, 1.0, 2.0, 3.0}, {0.0, 1.0, 3.0, 4.0, 9.0});
    EXPECT_NEAR(rep(1.0), 2.0, 1e-12);
    for (double p : {-1.0, 0.5, 1.0, 1.5, 2.5, 4.0}) EXPECT_TRUE(std::isfinite(rep(p))) << p;

    // Decreasing or shuffled positions give the spline of the same points
    // taken in increasing order.
    const std::vector<double> xs{0.0, 0.7, 1.5, 2.0, 3.1};
    const std::vector<double> ys{1.0, -0.5, 2.0, 0.3, 1.1};
    const Spline up(xs, ys);
    const Spline down({3.1, 2.0, 1.5, 0.7, 0.0}, {1.1, 0.3, 2.0, -0.5, 1.0});
    const Spline mixed({1.5, 0.0, 3.1, 0.7, 2.0}, {2.0, 1.0, 1.1, -0.5, 0.3});
    for (double p : {-1.0, 0.0, 0.35, 1.0, 1.5, 1.9, 2.5, 3.1, 4.0}) {
        EXPECT_NEAR(down(p), up(p), 1e-12) << p;
        EXPECT_NEAR(mixed(p), up(p), 1e-12) << p;
    }

    // All points at one position, and positions that are not numbers.
    EXPECT_NEAR(Spline({2.0, 2.0, 2.0}, {1.0, 2.0, 6.0})(10.0), 3.0, 1e-12);
    const Spline nan({0.0, std::nan(""), 1.0, 2.0}, {0.0, 5.0, 1.0, 2.0});
    EXPECT_NEAR(nan(1.5), 1.5, 1e-12);
    int zero = 0;
    double p = 1;
    EXPECT_EQ(CUBVAL(&zero, nullptr, nullptr, &p), 0.0);
}
