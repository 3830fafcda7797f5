// Inside the library: the Geosoft binary grid writer shared by GEOOUTS and
// MINC.
#pragma once

#include <string>
#include <vector>

namespace qnd {

constexpr float kGeosoftDummy = -1.0e32f;

struct GridGeometry {
    int nx = 0, ny = 0;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
};

// True when the grid has at least one node and at most `max_nodes`, a
// finite origin and finite spacings above 0.
bool grid_geometry_ok(const GridGeometry& g, double max_nodes);

// Writes the grid (nx x ny, first index across, bottom row first; blank
// nodes already kGeosoftDummy) to `path` through the replacing writer, so a
// failed write leaves an earlier file untouched. 0 when written, otherwise
// the system's error number (EINVAL for an empty path or values that do not
// fill the grid).
int write_geosoft_grid(const std::string& path, const GridGeometry& g,
                       const std::vector<float>& values);

}  // namespace qnd
