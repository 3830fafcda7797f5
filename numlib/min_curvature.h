// Minimum-curvature surface on a regular grid through scattered points,
// the numerics behind MINC.
//
// The surface u on the nodes minimises the discrete thin-plate energy
//   sum u_xx^2 + 2 u_xy^2 + u_yy^2
// (second differences inside the grid, so the edges are free and every
// plane costs nothing) subject to the bilinear interpolation of u matching
// each point. The constraints are enforced with an augmented Lagrangian on
// the sparse symmetric system A + w B'B: each multiplier update is one
// more solve with the same matrix.
//
// Two solvers give the same surface: a sparse Cholesky factor (cheap on
// small and thin grids, its cost grows as the node count to the power 1.5)
// and conjugate gradients preconditioned by a multigrid V-cycle on coarser
// grids (cost about linear in the node count), which large grids use.
#pragma once

#include <vector>

namespace numlib {

struct CurvaturePoint {
    double x, y, v;  // x, y in node units (node i at x = i)
};

enum class CurvatureSolver { automatic, direct, multigrid };

// The surface on nx x ny nodes (index i + nx * j) through the points;
// `ratio` is the node spacing across over the spacing down. Empty when
// there is no point or the solve fails.
std::vector<double> minimum_curvature(int nx, int ny, double ratio,
                                      const std::vector<CurvaturePoint>& points,
                                      CurvatureSolver solver = CurvatureSolver::automatic);

// How many threads the large solves share, set by tests; 0 (the default)
// takes QND_THREADS when set, else the machine's cores, up to 8. The
// surface does not depend on it.
void set_minimum_curvature_threads(int threads);

}  // namespace numlib
