/*
 * Writes a grid of floats as a Geosoft binary grid: a 512-byte header followed by the values, four
 * bytes each. GEOOUTS is the exported entry: it checks its pointer arguments, copies the values,
 * marks blanks and turns the outcome into a status number. write_geosoft_grid does the work,
 * building header and body in memory before it touches the disk.
 */
#include "geosoft_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qnd_numlib.h"

namespace qnd {
namespace {

// Stores the low byte first on any machine. The bytes are copied because header offsets such as 20
// are not aligned for a double. The caller must make sure that the value fits in the buffer.
template <class T>
void put(std::vector<unsigned char>& buf, std::size_t offset, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(buf.data() + offset, bytes, sizeof(T));
}

}  // namespace

bool write_geosoft_grid(const std::string& path, const GridGeometry& g,
                        const std::vector<float>& values) {
    const std::size_t count = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
    if (path.empty() || values.size() != count) return false;

    // Statistics of the valid nodes.
    std::vector<float> valid;
    valid.reserve(count);
    for (float v : values)
        if (v > kGeosoftDummy && std::isfinite(v)) valid.push_back(v);
    // With no valid node the four statistics stay at the dummy value and the variance at 0.
    float zmin = kGeosoftDummy, zmax = kGeosoftDummy, zmed = kGeosoftDummy, zmean = kGeosoftDummy;
    double zvar = 0;
    if (!valid.empty()) {
        double sum = 0;
        for (float v : valid) sum += v;
        const double mean = sum / static_cast<double>(valid.size());
        for (float v : valid) zvar += (v - mean) * (v - mean);
        zvar /= static_cast<double>(valid.size());
        // These are iterators into valid, so they must be read before nth_element below reorders
        // it.
        auto [lo, hi] = std::minmax_element(valid.begin(), valid.end());
        zmin = *lo;
        zmax = *hi;
        zmean = static_cast<float>(mean);
        // For an even count this is the upper of the two middle values: 1, 2, 3, 6 gives 3, with
        // no averaging.
        auto mid = valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2);
        std::nth_element(valid.begin(), mid, valid.end());
        zmed = *mid;
    }

    // The type named in each put fixes the width of its field, whatever the type of the argument.
    std::vector<unsigned char> header(512, 0);
    put<std::int32_t>(header, 0, 4);    // ES: bytes per element
    put<std::int32_t>(header, 4, 2);    // SF: floating point
    put<std::int32_t>(header, 8, g.nx);   // NE: elements per row
    put<std::int32_t>(header, 12, g.ny);  // NV: rows
    put<std::int32_t>(header, 16, 1);   // KX: stored by rows
    put<double>(header, 20, g.dx);      // DE
    put<double>(header, 28, g.dy);      // DV
    put<double>(header, 36, g.x0);      // X0
    put<double>(header, 44, g.y0);      // Y0
    put<double>(header, 52, 0.0);       // ROT
    put<double>(header, 60, 0.0);       // ZBASE
    put<double>(header, 68, 1.0);       // ZMULT
    // 76 LABEL (48 bytes) and 124 MAPNO (16 bytes) stay blank (zero).
    put<std::int32_t>(header, 140, 0);  // PROJ
    put<std::int32_t>(header, 144, 0);  // UNITX
    put<std::int32_t>(header, 148, 0);  // UNITY
    put<std::int32_t>(header, 152, 0);  // UNITZ
    put<std::int32_t>(header, 156, static_cast<std::int32_t>(valid.size()));  // NVPTS
    put<float>(header, 160, zmin);
    put<float>(header, 164, zmax);
    put<float>(header, 168, zmed);
    put<float>(header, 172, zmean);
    put<double>(header, 176, zvar);
    put<std::int32_t>(header, 184, 0);  // PRCS

    std::vector<unsigned char> body(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        // The same test as for the statistics, so the count of valid points in the header agrees
        // with the body.
        const float v = values[i] > kGeosoftDummy && std::isfinite(values[i]) ? values[i] : kGeosoftDummy;
        put<float>(body, i * 4, v);
    }

    namespace fs = std::filesystem;
    // The data go to a neighbouring file that is renamed at the end, so a failed write leaves an
    // existing grid as it was.
    const fs::path target(path);
    fs::path temp = target;
    temp += ".writing";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        // Flushing first brings errors of buffered data to light before the check.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace qnd

namespace {

bool geometry_ok(const qnd::GridGeometry& g) {
    // Multiplied as doubles, since the product of two ints could overflow. 100000 by 2000 just
    // passes.
    const double cells = static_cast<double>(g.nx) * static_cast<double>(g.ny);
    return g.nx >= 1 && g.ny >= 1 && cells <= 2.0e8 && std::isfinite(g.x0) &&
           std::isfinite(g.y0) && g.dx > 0 && g.dy > 0 && std::isfinite(g.dx) && std::isfinite(g.dy);
}

}  // namespace

// Status is 0 when written, -1 for missing arguments, a bad name or bad geometry, -2 when writing
// failed and -3 for an unsupported type, order or blank mode. The values array must hold nx times
// ny floats.
QND_EXPORT void GEOOUTS(const char* path, int path_length, const int* grid_type, const int* nx,
                        const int* ny, const float* values, const int* kx, const float* x0,
                        const float* y0, const float* dx, const float* dy, const float* dummy,
                        const int* blank_mode, int* reserved_1, int* reserved_2, int* status) {
    int st = -1;
    if (path && path_length > 0 && grid_type && nx && ny && values && kx && x0 && y0 && dx &&
        dy && dummy && blank_mode) {
        const std::string file(path, static_cast<std::size_t>(path_length));
        const qnd::GridGeometry g{*nx, *ny, *x0, *y0, *dx, *dy};
        if (*grid_type != 0 || *kx != 1 || (*blank_mode != 0 && *blank_mode != 1)) {
            st = -3;
        } else if (file.find('\0') == std::string::npos && geometry_ok(g)) {
            const std::size_t count = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
            // Blanking works on a copy, so the caller's array is not changed. In mode 1 with a
            // dummy of -9999, both -9999 and -12000 become blank.
            std::vector<float> grid(values, values + count);
            if (*blank_mode == 1)
                for (float& v : grid)
                    if (v <= *dummy) v = qnd::kGeosoftDummy;
            st = qnd::write_geosoft_grid(file, g, grid) ? 0 : -2;
        }
    }
    if (status) *status = st;
}
