// The 2-D magnetotelluric forward problem on an Occam2D mesh: finite
// elements on the mesh's triangles (each rectangle cut by its diagonals into
// four), TE and TM mode, each frequency solved on its own.
//
// Conventions: x along strike, y across the line (mesh columns, left to
// right), z down (mesh rows, top to bottom). Time dependence e^{+iwt}, so a
// 1-D earth gives an impedance in the first quadrant. SI units throughout.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "lattice_ldlt.h"

namespace numlib::mt2d {

using cplx = std::complex<double>;

inline constexpr double mu0 = 4e-7 * 3.14159265358979323846;

// The conductivity section: columns x rows rectangles, each with four
// triangles (0 top, 1 left, 2 bottom, 3 right). A conductivity of 0 marks
// air (or masked ground), which the TM mode leaves out of its domain.
struct Section {
    std::vector<double> column_widths;  // metres, left to right
    std::vector<double> row_heights;    // metres, top to bottom
    // sigma[(row * columns + column) * 4 + triangle], S/m
    std::vector<double> sigma;
    // The block (model parameter or fixed code) of each triangle, indexed
    // as sigma. Empty: triangles of equal conductivity count as one block.
    std::vector<int> block;

    int columns() const { return static_cast<int>(column_widths.size()); }
    int rows() const { return static_cast<int>(row_heights.size()); }
    double at(int column, int row, int triangle) const {
        return sigma[(static_cast<std::size_t>(row) * columns() + column) * 4 + triangle];
    }
};

// Impedance at one site: E/H along the surface, first quadrant for a 1-D
// earth (TE: Ex/Hy, TM: Ey/Hx with the sign that makes both alike).
struct SiteImpedance {
    cplx te{0.0, 0.0};
    cplx tm{0.0, 0.0};
};

// One thread's numbers; TE and TM take turns in them.
struct Workspace {
    LatticeLdlt solver;
};

// The part of a run's forward problem that does not depend on frequency:
// the grids, the element matrices' geometry, which nodes are fixed and the
// ordering of the unknowns. Built once, it serves every frequency and
// thread. `site_nodes` are 0-based node lines across; a site sits on the
// shallowest node of its line that touches ground.
class Forward {
  public:
    Forward(const Section& section, const std::vector<int>& site_nodes, bool te, bool tm);
    ~Forward();
    Forward(const Forward&) = delete;
    Forward& operator=(const Forward&) = delete;

    // Solves one frequency: TE when `want_te`, TM when `want_tm` (each only
    // when the mode was prepared; the other stays 0). False when a system
    // cannot be solved (singular, or values that are not finite).
    bool solve(double frequency, bool want_te, bool want_tm, std::vector<SiteImpedance>& out,
               Workspace& scratch) const;

    // Memory one Workspace takes, in bytes.
    std::size_t workspace_bytes() const;

  private:
    struct Mode;
    std::unique_ptr<Mode> te_, tm_;
    std::vector<int> sites_;
};

// The field ratios across the layers of a 1-D earth: layer i of thickness
// h[i] and conductivity sigma[i] (0 for air, allowed only for layers above
// every conducting one), under them a half-space of `sigma_below` (> 0).
// te[i] = E(top of layer i+1) / E(top of layer i); tm[i] likewise for H
// (tm of an air layer is 1); z[i] the impedance E/H at the top of layer i,
// `z_top` that of layer 0.
struct Column1D {
    std::vector<cplx> te;
    std::vector<cplx> tm;
    std::vector<cplx> z;
    cplx z_top;
};
Column1D layered_ratios(const std::vector<double>& h, const std::vector<double>& sigma,
                        double sigma_below, double omega);

// Apparent resistivity (ohm m) and phase (degrees, -180 to 180] of an
// impedance in ohms.
double apparent_resistivity(cplx z, double omega);
double phase_degrees(cplx z);

}  // namespace numlib::mt2d
