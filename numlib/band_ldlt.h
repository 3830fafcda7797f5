// A complex symmetric (not Hermitian) band matrix and its factorisation
// A = L D L^T without pivoting. Elimination without pivoting is stable when
// the real part of A is positive definite, which holds for the finite-
// element matrices of the diffusion equations solved here (stiffness plus
// i w mu times a mass matrix, with fixed values on the border).
//
// Storage is by columns of the lower band, real and imaginary parts apart,
// so the inner loops run over contiguous doubles.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace numlib {

class ComplexSymmetricBand {
  public:
    using cplx = std::complex<double>;

    // n x n, zero, with entries allowed where |i - j| <= half_bandwidth.
    void reset(int n, int half_bandwidth);

    int size() const { return n_; }
    int half_bandwidth() const { return b_; }

    // Adds v to A(i, j) (and so to A(j, i)); |i - j| must be within the band.
    void add(int i, int j, cplx v) {
        if (i < j) std::swap(i, j);
        const std::size_t at = static_cast<std::size_t>(j) * (b_ + 1) + (i - j);
        re_[at] += v.real();
        im_[at] += v.imag();
    }

    // Factors in place. False when a pivot is zero or not finite; the
    // matrix is then spent.
    bool factor();

    // Solves A x = rhs in place with the factors.
    void solve(std::vector<cplx>& rhs) const;

  private:
    int n_ = 0, b_ = 0;
    std::vector<double> re_, im_;
};

}  // namespace numlib
