// MINC: minimum-curvature gridding of scattered points (the numerics are in
// min_curvature.cpp).
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geosoft_grid.h"
#include "min_curvature.h"
#include "occam/formats/occam_text.h"
#include "qnd_numlib.h"

namespace {

using Point = numlib::CurvaturePoint;

// Each record is x, y and then values_per_record values, all 4-byte floats, and `column` counts
// from 1. With three values a record is 20 bytes, and column 2 is read at byte 12. A file that
// isn't a whole number of records fails, while an empty one succeeds with no points.
bool read_points(const std::string& path, int values_per_record, int column, float dummy,
                 int transform, std::vector<std::pair<double, double>>& xy,
                 std::vector<double>& v) {
    std::string bytes, error;
    if (!occam::formats::read_file_bytes(path, bytes, error)) return false;
    const std::size_t record = 4 * static_cast<std::size_t>(2 + values_per_record);
    if (bytes.size() % record != 0) return false;
    // Values are stored little-endian. Copying through bytes avoids an unaligned float read and
    // lets a big-endian host reverse them first.
    auto get = [&](std::size_t offset) {
        unsigned char b[4];
        std::memcpy(b, bytes.data() + offset, 4);
        if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + 4);
        float f;
        std::memcpy(&f, b, 4);
        return f;
    };
    for (std::size_t r = 0; r < bytes.size() / record; ++r) {
        const float x = get(r * record), y = get(r * record + 4);
        const float value = get(r * record + 4 * static_cast<std::size_t>(1 + column));
        // `dummy` is a threshold, not an exact marker: a value equal to it or below counts as
        // missing.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(value) || value <= dummy)
            continue;
        if (transform == 2 && !(value > 0)) continue;
        xy.emplace_back(x, y);
        v.push_back(transform == 2 ? std::log10(static_cast<double>(value)) : value);
    }
    return true;
}

}  // namespace

// Status is 0 on success, -1 for missing arguments, bad paths or bad geometry, -3 for options out
// of range, -2 when reading, solving or writing fails, and -4 when no point is left to grid. Only
// -4 still writes a grid, made wholly of dummies.
QND_EXPORT void MINC(const char* grid_path, int grid_path_length, const float* x0, const float* y0,
                     const float* dx, const float* dy, const int* nx, const int* ny,
                     const int* blank_radius, const char* point_path, int point_path_length,
                     const int* value_column, const float* dummy, const int* values_per_record,
                     const int* transform, int* reserved_1, int* reserved_2, int* reserved_3,
                     int* reserved_4, int* status) {
    auto done = [&](int st) {
        if (status) *status = st;
        errno = 0;
    };
    if (!grid_path || grid_path_length <= 0 || !x0 || !y0 || !dx || !dy || !nx || !ny ||
        !blank_radius || !point_path || point_path_length <= 0 || !value_column || !dummy ||
        !values_per_record || !transform)
        return done(-1);
    const std::string grid_file(grid_path, static_cast<std::size_t>(grid_path_length));
    const std::string point_file(point_path, static_cast<std::size_t>(point_path_length));
    if (grid_file.find('\0') != std::string::npos || point_file.find('\0') != std::string::npos)
        return done(-1);
    if ((*transform != 1 && *transform != 2) || *values_per_record < 1 || *values_per_record > 64 ||
        *value_column < 1 || *value_column > *values_per_record || *blank_radius < 0)
        return done(-3);
    const qnd::GridGeometry g{*nx, *ny, *x0, *y0, *dx, *dy};
    if (!qnd::grid_geometry_ok(g, 4.0e6)) return done(-1);

    std::vector<std::pair<double, double>> xy;
    std::vector<double> values;
    if (!read_points(point_file, *values_per_record, *value_column, *dummy, *transform, xy, values))
        return done(-2);

    // Points in node units; those more than half a cell outside the grid
    // are left out; those sharing a nearest node are joined at their mean.
    std::map<std::pair<int, int>, std::pair<Point, int>> joined;
    for (std::size_t k = 0; k < xy.size(); ++k) {
        const double px = (xy[k].first - g.x0) / g.dx, py = (xy[k].second - g.y0) / g.dy;
        if (px < -0.5 || py < -0.5 || px > g.nx - 0.5 || py > g.ny - 0.5) continue;
        // The rounded pair is only a grouping key, never an index into the grid: px = -0.5 passes
        // the test above and rounds to -1.
        const std::pair<int, int> node{static_cast<int>(std::lround(px)),
                                       static_cast<int>(std::lround(py))};
        // A new slot starts with zero sums and a zero count, so the first point needs no special
        // case.
        auto& slot = joined[node];
        slot.first.x += px;
        slot.first.y += py;
        // Under transform 2 these are logarithms, so joined points get the geometric mean: 10 and
        // 1000 add 1 and 3, average 2, and come back as 100.
        slot.first.v += values[k];
        ++slot.second;
    }
    std::vector<Point> pts;
    pts.reserve(joined.size());
    for (const auto& [node, sum] : joined) {
        const double c = sum.second;
        pts.push_back({sum.first.x / c, sum.first.y / c, sum.first.v / c});
    }

    const std::size_t count = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
    std::vector<float> grid(count, qnd::kGeosoftDummy);
    int st = 0;
    if (pts.empty()) {
        st = -4;
    } else {
        const std::vector<double> u = numlib::minimum_curvature(g.nx, g.ny, g.dx / g.dy, pts);
        // A failed solve returns an empty surface, caught here before the loop below indexes it.
        if (u.size() != count) return done(-2);
        for (std::size_t k = 0; k < count; ++k)
            grid[k] = static_cast<float>(*transform == 2 ? std::pow(10.0, u[k]) : u[k]);
        if (*blank_radius > 0) {
            // The radius is in node units, so unequal dx and dy make the kept area an ellipse on
            // the ground. With radius 2, a point at (3, 4) keeps node (5, 4), squared distance 4,
            // but not (5, 5), at 5.
            const double r2 = static_cast<double>(*blank_radius) * *blank_radius;
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    bool near = false;
                    for (const Point& p : pts)
                        if ((p.x - i) * (p.x - i) + (p.y - j) * (p.y - j) <= r2) {
                            near = true;
                            break;
                        }
                    if (!near) grid[i + static_cast<std::size_t>(g.nx) * j] = qnd::kGeosoftDummy;
                }
        }
    }
    const int error = qnd::write_geosoft_grid(grid_file, g, grid);
    done(error == 0 ? st : -2);
    // This must follow done(), which clears errno.
    errno = error;  // the reason of status -2 for the caller
}
