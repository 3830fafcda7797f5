// CUBSPL and CUBVAL: interpolating cubic splines with not-a-knot or given
// end conditions (de Boor, A Practical Guide to Splines, chapter IV).
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "qnd_numlib.h"

namespace {

// Fits a cubic spline through points given in any order and evaluates it. CUBSPL sorts the points,
// joins those at equal positions, solves for the second derivatives at the knots and turns them
// into one Piece per knot: the value and three derivatives there. It stores these in coef as four
// columns of n, in the caller's point order. CUBVAL needs that coef with the same n and x, and
// expands the cubic from the nearest point at or to the left of the position.
struct Piece {
    double value, slope, second, third;
};

// Second derivatives at the knots u (strictly increasing, m >= 3).
std::vector<double> second_derivatives(const std::vector<double>& u, const std::vector<double>& v,
                                       int begin, double begin_value, int end, double end_value) {
    const int m = static_cast<int>(u.size());
    std::vector<double> h(m - 1), d(m - 1);
    for (int k = 0; k + 1 < m; ++k) {
        h[k] = u[k + 1] - u[k];
        d[k] = (v[k + 1] - v[k]) / h[k];
    }
    // Here both not-a-knot rows would be identical and the system singular. For positions 0, 1, 3
    // with values 0, 1, 9 the slopes are 1 and 4, so c = 2 * 3 / 3 = 2, the second derivative of x
    // squared.
    if (m == 3 && begin != 1 && begin != 2 && end != 1 && end != 2) {
        // Not-a-knot at both ends of three points: the one parabola.
        const double c = 2 * (d[1] - d[0]) / (u[2] - u[0]);
        return {c, c, c};
    }
    using Triplet = Eigen::Triplet<double>;
    std::vector<Triplet> t;
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(m);
    // First row.
    if (begin == 1) {
        // The slope at the left end of a piece is d - h * (2 * M0 + M1) / 6; setting it to
        // begin_value gives this row.
        t.emplace_back(0, 0, 2 * h[0]);
        t.emplace_back(0, 1, h[0]);
        rhs[0] = 6 * (d[0] - begin_value);
    } else if (begin == 2) {
        t.emplace_back(0, 0, 1.0);
        rhs[0] = begin_value;
    } else {  // third derivative continuous at u[1]
        // Equal third derivatives, (M1 - M0) / h0 = (M2 - M1) / h1, multiplied out; the right-hand
        // side stays 0.
        t.emplace_back(0, 0, h[1]);
        t.emplace_back(0, 1, -(h[0] + h[1]));
        t.emplace_back(0, 2, h[0]);
    }
    for (int k = 1; k + 1 < m; ++k) {
        // Each interior row makes the slopes of the two neighbouring pieces agree at u[k].
        t.emplace_back(k, k - 1, h[k - 1]);
        t.emplace_back(k, k, 2 * (h[k - 1] + h[k]));
        t.emplace_back(k, k + 1, h[k]);
        rhs[k] = 6 * (d[k] - d[k - 1]);
    }
    const int l = m - 1;
    if (end == 1) {
        t.emplace_back(l, l - 1, h[l - 1]);
        t.emplace_back(l, l, 2 * h[l - 1]);
        rhs[l] = 6 * (end_value - d[l - 1]);
    } else if (end == 2) {
        t.emplace_back(l, l, 1.0);
        rhs[l] = end_value;
    } else {  // third derivative continuous at u[m-2]
        t.emplace_back(l, l - 2, h[l - 1]);
        t.emplace_back(l, l - 1, -(h[l - 2] + h[l - 1]));
        t.emplace_back(l, l, h[l - 2]);
    }
    Eigen::SparseMatrix<double> a(m, m);
    a.setFromTriplets(t.begin(), t.end());
    // The not-a-knot rows reach two columns from the diagonal, so a tridiagonal solver would not
    // do.
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(a);
    // With all second derivatives zero, CUBSPL produces straight lines between the points.
    if (lu.info() != Eigen::Success) return std::vector<double>(m, 0.0);
    Eigen::VectorXd sol = lu.solve(rhs);
    if (lu.info() != Eigen::Success) return std::vector<double>(m, 0.0);
    return std::vector<double>(sol.data(), sol.data() + m);
}

}  // namespace

QND_EXPORT void CUBSPL(const int* n_in, const double* x, double* coef, const int* begin_condition,
                       const int* end_condition) {
    if (!n_in || !x || !coef || *n_in < 1) return;
    const int n = *n_in;
    const int begin = begin_condition ? *begin_condition : 0;
    const int end = end_condition ? *end_condition : 0;
    // End values come from the slope or second-derivative column of coef, at the first and last
    // point as passed, before sorting. They must be read here because the final loop overwrites
    // those columns.
    const double begin_value = begin == 1 ? coef[0 + n] : begin == 2 ? coef[0 + 2 * n] : 0.0;
    const double end_value = end == 1 ? coef[n - 1 + n] : end == 2 ? coef[n - 1 + 2 * n] : 0.0;

    // The points in increasing position, those at one position joined.
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(x[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
    std::vector<double> u, v;
    std::vector<int> knot_of(n, -1);
    for (std::size_t j = 0; j < order.size();) {
        std::size_t k = j;
        double sum = 0;
        while (k < order.size() && x[order[k]] == x[order[j]]) sum += coef[order[k++]];
        // Positions 2, 1, 2 with ordinates 4, 3, 6 give knots 1 and 2 with values 3 and 5, and
        // knot_of becomes 1, 0, 1.
        for (std::size_t q = j; q < k; ++q) knot_of[order[q]] = static_cast<int>(u.size());
        u.push_back(x[order[j]]);
        v.push_back(sum / static_cast<double>(k - j));
        j = k;
    }
    const int m = static_cast<int>(u.size());

    // If no position is finite, this stays empty and the final loop never indexes it, as every
    // knot_of is -1.
    std::vector<Piece> piece(m, Piece{0, 0, 0, 0});
    if (m == 1) {
        piece[0] = {v[0], 0, 0, 0};
    } else if (m == 2) {
        // Two points give a straight line whatever end conditions were asked for.
        const double s = (v[1] - v[0]) / (u[1] - u[0]);
        piece[0] = {v[0], s, 0, 0};
        piece[1] = {v[1], s, 0, 0};
    } else if (m >= 3) {
        const std::vector<double> M = second_derivatives(u, v, begin, begin_value, end, end_value);
        for (int k = 0; k + 1 < m; ++k) {
            const double h = u[k + 1] - u[k];
            const double d = (v[k + 1] - v[k]) / h;
            piece[k] = {v[k], d - h * (2 * M[k] + M[k + 1]) / 6, M[k], (M[k + 1] - M[k]) / h};
        }
        const double h = u[m - 1] - u[m - 2];
        const double d = (v[m - 1] - v[m - 2]) / h;
        // The last knot starts no interval, so its slope is taken at the right end of the last
        // piece, and that piece's third derivative carries the same cubic on beyond it.
        piece[m - 1] = {v[m - 1], d + h * (M[m - 2] + 2 * M[m - 1]) / 6, M[m - 1],
                        piece[m - 2].third};
    }
    for (int i = 0; i < n; ++i) {
        if (knot_of[i] < 0) {  // no position: keeps its ordinate, never chosen
            coef[i + n] = coef[i + 2 * n] = coef[i + 3 * n] = 0.0;
            continue;
        }
        const Piece& p = piece[knot_of[i]];
        coef[i] = p.value;
        coef[i + n] = p.slope;
        coef[i + 2 * n] = p.second;
        coef[i + 3 * n] = p.third;
    }
}

QND_EXPORT double CUBVAL(const int* n_in, const double* x, const double* coef,
                         const double* position) {
    if (!n_in || !x || !coef || !position || *n_in < 1) return 0.0;
    const int n = *n_in;
    const double p = *position;
    // The point with the largest position not above p; below every point,
    // the first point (its piece extended to the left).
    int best = -1, lowest = -1;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) continue;
        if (lowest < 0 || x[i] < x[lowest]) lowest = i;
        // The scan needs no sorted input. Among equal positions the first one wins, which is
        // harmless because CUBSPL gives them the same piece.
        if (x[i] <= p && (best < 0 || x[i] > x[best])) best = i;
    }
    if (best < 0) best = lowest;
    if (best < 0) return 0.0;
    const double h = p - x[best];
    // Nested form of the Taylor sum: with stored values 1, 2, 6, 12 and h = 2 it gives 1 + 2 * (2
    // + 2 * (3 + 4)) = 33.
    return coef[best] +
           h * (coef[best + n] + h * (coef[best + 2 * n] / 2 + h * coef[best + 3 * n] / 6));
}
