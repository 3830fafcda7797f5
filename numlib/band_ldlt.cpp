/*
 * Reduces a complex symmetric band matrix to L D L^T in place and solves systems with the result.
 * Entries are added between reset and factor; factor overwrites the same arrays, leaving D on the
 * diagonal and the multipliers of L below it, where solve reads them. A solve is therefore valid
 * only after factor has returned true, and another matrix needs a new reset.
 */
#include "band_ldlt.h"

#include <algorithm>
#include <cmath>

namespace numlib {

void ComplexSymmetricBand::reset(int n, int half_bandwidth) {
    n_ = std::max(n, 0);
    // A band wider than the matrix is cut: n = 5 with a half bandwidth of 9 keeps 4.
    b_ = std::clamp(half_bandwidth, 0, std::max(n_ - 1, 0));
    const std::size_t cells = static_cast<std::size_t>(n_) * (b_ + 1);
    re_.assign(cells, 0.0);
    im_.assign(cells, 0.0);
}

// Right-looking: column k's multipliers update the columns k+1 .. k+b that
// its band reaches. Column c holds rows c .. c+b at [c * (b+1) + (row - c)].
bool ComplexSymmetricBand::factor() {
    const int s = b_ + 1;
    for (int k = 0; k < n_; ++k) {
        double* cr = re_.data() + static_cast<std::size_t>(k) * s;
        double* ci = im_.data() + static_cast<std::size_t>(k) * s;
        const double dr = cr[0], di = ci[0];
        const double den = dr * dr + di * di;
        // Written as a negation so that NaN fails too.
        if (!(den > 0) || !std::isfinite(den)) return false;
        const double ir = dr / den, ii = -di / den;  // 1 / d
        const int m = std::min(b_, n_ - 1 - k);
        for (int j = 1; j <= m; ++j) {
            // A(k+j+q, k+j) -= A(k+j+q, k) * A(k, k+j) / d, q = 0 .. m-j
            const double tr = cr[j], ti = ci[j];
            const double lr = tr * ir - ti * ii, li = tr * ii + ti * ir;
            double* xr = re_.data() + static_cast<std::size_t>(k + j) * s;
            double* xi = im_.data() + static_cast<std::size_t>(k + j) * s;
            const double* ar = cr + j;
            const double* ai = ci + j;
            const int len = m - j + 1;
            for (int q = 0; q < len; ++q) {
                xr[q] -= ar[q] * lr - ai[q] * li;
                xi[q] -= ar[q] * li + ai[q] * lr;
            }
        }
        // Column k is divided by its pivot only now, since the updates above need its undivided
        // entries.
        for (int j = 1; j <= m; ++j) {
            const double tr = cr[j], ti = ci[j];
            cr[j] = tr * ir - ti * ii;
            ci[j] = tr * ii + ti * ir;
        }
    }
    return true;
}

void ComplexSymmetricBand::solve(std::vector<cplx>& x) const {
    const int s = b_ + 1;
    // L y = rhs
    for (int k = 0; k < n_; ++k) {
        const double* lr = re_.data() + static_cast<std::size_t>(k) * s;
        const double* li = im_.data() + static_cast<std::size_t>(k) * s;
        // Final at this point: all earlier columns have already been subtracted from it.
        const cplx v = x[k];
        const int m = std::min(b_, n_ - 1 - k);
        for (int j = 1; j <= m; ++j) x[k + j] -= cplx(lr[j], li[j]) * v;
    }
    // D z = y, then L^T x = z
    for (int k = n_; k-- > 0;) {
        const std::size_t at = static_cast<std::size_t>(k) * s;
        const double* lr = re_.data() + at;
        const double* li = im_.data() + at;
        // Column k of L serves as row k of L^T, without conjugation. Going downwards in k, the
        // entries x[k + j] are already solved.
        cplx v = x[k] / cplx(lr[0], li[0]);
        const int m = std::min(b_, n_ - 1 - k);
        for (int j = 1; j <= m; ++j) v -= cplx(lr[j], li[j]) * x[k + j];
        x[k] = v;
    }
}

}  // namespace numlib
