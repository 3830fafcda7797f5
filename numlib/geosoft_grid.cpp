/*
 * Checks a grid's geometry, computes statistics of its valid nodes and writes header and nodes as
 * one little-endian image. GEOOUTS is the exported entry: it checks its arguments, copies the
 * nodes, turns blanks into kGeosoftDummy and hands the copy to write_geosoft_grid, whose error
 * number it passes on through errno. The writer sizes its work from the geometry without checking
 * it, so grid_geometry_ok has to run first.
 */
#include "geosoft_grid.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/replacing_file.h"
#include "qnd_numlib.h"

namespace qnd {
namespace {

// Copies byte by byte because header fields are not aligned, such as the double at offset 20. The
// caller must keep offset + sizeof(T) within buf.
template <class T>
void put(std::string& buf, std::size_t offset, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(buf.data() + offset, bytes, sizeof(T));
}

}  // namespace

bool grid_geometry_ok(const GridGeometry& g, double max_nodes) {
    // Multiplied as doubles, since 100000 x 100000 nodes would overflow an int.
    const double nodes = static_cast<double>(g.nx) * static_cast<double>(g.ny);
    return g.nx >= 1 && g.ny >= 1 && nodes <= max_nodes && std::isfinite(g.x0) &&
           std::isfinite(g.y0) && g.dx > 0 && g.dy > 0 && std::isfinite(g.dx) &&
           std::isfinite(g.dy);
}

int write_geosoft_grid(const std::string& path, const GridGeometry& g,
                       const std::vector<float>& values) {
    const std::size_t count = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
    if (path.empty() || values.size() != count) return EINVAL;

    // Statistics of the valid nodes.
    std::vector<float> valid;
    valid.reserve(count);
    for (float v : values)
        if (v > kGeosoftDummy && std::isfinite(v)) valid.push_back(v);
    // These values stay when no node is valid; the variance and the count are then 0.
    float zmin = kGeosoftDummy, zmax = kGeosoftDummy, zmed = kGeosoftDummy, zmean = kGeosoftDummy;
    double zvar = 0;
    if (!valid.empty()) {
        double sum = 0;
        for (float v : valid) sum += v;
        const double mean = sum / static_cast<double>(valid.size());
        for (float v : valid) zvar += (v - mean) * (v - mean);
        // Divides by the count, not the count less one: 1, 2, 3, 6 have mean 3 and variance 14 / 4
        // = 3.5.
        zvar /= static_cast<double>(valid.size());
        // lo and hi point into valid, so they are read before nth_element reorders it.
        auto [lo, hi] = std::minmax_element(valid.begin(), valid.end());
        zmin = *lo;
        zmax = *hi;
        zmean = static_cast<float>(mean);
        // For an even count this is the upper of the two middle values: 3 for 1, 2, 3, 6.
        auto mid = valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2);
        std::nth_element(valid.begin(), mid, valid.end());
        zmed = *mid;
    }

    // The 512-byte header, then the nodes.
    std::string bytes(512 + count * 4, '\0');
    put<std::int32_t>(bytes, 0, 4);      // ES: bytes per element
    put<std::int32_t>(bytes, 4, 2);      // SF: floating point
    put<std::int32_t>(bytes, 8, g.nx);   // NE: elements per row
    put<std::int32_t>(bytes, 12, g.ny);  // NV: rows
    put<std::int32_t>(bytes, 16, 1);     // KX: stored by rows
    put<double>(bytes, 20, g.dx);        // DE
    put<double>(bytes, 28, g.dy);        // DV
    put<double>(bytes, 36, g.x0);        // X0
    put<double>(bytes, 44, g.y0);        // Y0
    put<double>(bytes, 52, 0.0);         // ROT
    put<double>(bytes, 60, 0.0);         // ZBASE
    put<double>(bytes, 68, 1.0);         // ZMULT
    // 76 LABEL (48 bytes) and 124 MAPNO (16 bytes) stay blank (zero).
    put<std::int32_t>(bytes, 140, 0);                                        // PROJ
    put<std::int32_t>(bytes, 144, 0);                                        // UNITX
    put<std::int32_t>(bytes, 148, 0);                                        // UNITY
    put<std::int32_t>(bytes, 152, 0);                                        // UNITZ
    put<std::int32_t>(bytes, 156, static_cast<std::int32_t>(valid.size()));  // NVPTS
    put<float>(bytes, 160, zmin);
    put<float>(bytes, 164, zmax);
    put<float>(bytes, 168, zmed);
    put<float>(bytes, 172, zmean);
    put<double>(bytes, 176, zvar);
    put<std::int32_t>(bytes, 184, 0);  // PRCS

    // Uses the same test as the statistics, so the nodes not blank in the file number exactly
    // NVPTS.
    for (std::size_t i = 0; i < count; ++i) {
        const float v =
            values[i] > kGeosoftDummy && std::isfinite(values[i]) ? values[i] : kGeosoftDummy;
        put<float>(bytes, 512 + i * 4, v);
    }

    return base::replace_file(path, bytes).error;
}

}  // namespace qnd

// Status is 0 when written, -3 for a grid type, kx or blank mode not handled here, -2 when the
// write fails, and -1 for a null input pointer, an empty path, a NUL in the path or a bad
// geometry. The options are tested before the geometry, so -3 wins when both are wrong. values
// must hold nx * ny floats.
QND_EXPORT void GEOOUTS(const char* path, int path_length, const int* grid_type, const int* nx,
                        const int* ny, const float* values, const int* kx, const float* x0,
                        const float* y0, const float* dx, const float* dy, const float* dummy,
                        const int* blank_mode, int* reserved_1, int* reserved_2, int* status) {
    int st = -1, error = 0;
    if (path && path_length > 0 && grid_type && nx && ny && values && kx && x0 && y0 && dx && dy &&
        dummy && blank_mode) {
        const std::string file(path, static_cast<std::size_t>(path_length));
        const qnd::GridGeometry g{*nx, *ny, *x0, *y0, *dx, *dy};
        if (*grid_type != 0 || *kx != 1 || (*blank_mode != 0 && *blank_mode != 1)) {
            st = -3;
        } else if (file.find('\0') == std::string::npos && qnd::grid_geometry_ok(g, 2.0e8)) {
            const std::size_t count =
                static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
            // Blanking works on a copy, leaving the caller's array as it was.
            std::vector<float> grid(values, values + count);
            // With a dummy of -999, nodes of -999 and -1000 become blank and -998.5 stays. NaN
            // passes this comparison and is blanked by the writer.
            if (*blank_mode == 1)
                for (float& v : grid)
                    if (v <= *dummy) v = qnd::kGeosoftDummy;
            error = qnd::write_geosoft_grid(file, g, grid);
            st = error == 0 ? 0 : -2;
        }
    }
    if (status) *status = st;
    // Set last so that no later call here can change it; it becomes 0 for every status other than
    // -2.
    errno = error;  // the reason of status -2 for the caller
}
