// GEOOUTS and MINC, read back by a reader of the published Geosoft binary
// grid layout (version 2: 512-byte little-endian header, 4-byte floats,
// bottom row first, dummy -1.0E32).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "numlib_test_env.h"
#include "qnd_numlib.h"

namespace fs = std::filesystem;

namespace {

constexpr float kDummy = -1.0e32f;

struct GeosoftGrid {
    std::int32_t es = 0, sf = 0, ne = 0, nv = 0, kx = 0;
    double de = 0, dv = 0, x0 = 0, y0 = 0, rot = 0, zbase = 0, zmult = 0;
    std::string label, mapno;
    std::int32_t proj = 0, unitx = 0, unity = 0, unitz = 0, nvpts = 0;
    float izmin = 0, izmax = 0, izmed = 0, izmea = 0;
    double zvar = 0;
    std::int32_t prcs = 0;
    std::uintmax_t file_size = 0;
    std::vector<float> values;  // row by row, bottom row first
    float at(int i, int j) const { return values[static_cast<std::size_t>(j) * ne + i]; }
};

template <class T>
T le(const std::vector<unsigned char>& b, std::size_t off) {
    T v;
    unsigned char tmp[sizeof(T)];
    for (std::size_t k = 0; k < sizeof(T); ++k) tmp[k] = b[off + k];  // host is little-endian here
    std::memcpy(&v, tmp, sizeof(T));
    return v;
}

bool read_grid(const fs::path& path, GeosoftGrid& g) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (b.size() < 512) return false;
    g.file_size = b.size();
    g.es = le<std::int32_t>(b, 0);
    g.sf = le<std::int32_t>(b, 4);
    g.ne = le<std::int32_t>(b, 8);
    g.nv = le<std::int32_t>(b, 12);
    g.kx = le<std::int32_t>(b, 16);
    g.de = le<double>(b, 20);
    g.dv = le<double>(b, 28);
    g.x0 = le<double>(b, 36);
    g.y0 = le<double>(b, 44);
    g.rot = le<double>(b, 52);
    g.zbase = le<double>(b, 60);
    g.zmult = le<double>(b, 68);
    g.label.assign(b.begin() + 76, b.begin() + 124);
    g.mapno.assign(b.begin() + 124, b.begin() + 140);
    g.proj = le<std::int32_t>(b, 140);
    g.unitx = le<std::int32_t>(b, 144);
    g.unity = le<std::int32_t>(b, 148);
    g.unitz = le<std::int32_t>(b, 152);
    g.nvpts = le<std::int32_t>(b, 156);
    g.izmin = le<float>(b, 160);
    g.izmax = le<float>(b, 164);
    g.izmed = le<float>(b, 168);
    g.izmea = le<float>(b, 172);
    g.zvar = le<double>(b, 176);
    g.prcs = le<std::int32_t>(b, 184);
    const std::size_t count = static_cast<std::size_t>(g.ne) * g.nv;
    if (b.size() != 512 + 4 * count) return false;
    g.values.resize(count);
    for (std::size_t k = 0; k < count; ++k) g.values[k] = le<float>(b, 512 + 4 * k);
    return true;
}

fs::path temp_folder() { return fs::path(numtest::temp_dir()); }

int geoouts(const fs::path& path, int nx, int ny, const std::vector<float>& values, float x0 = 100,
            float y0 = -50, float dx = 2.5f, float dy = 2.5f, int grid_type = 0,
            int blank_mode = 1) {
    const std::string p = path.string();
    int kx = 1, r1 = 0, r2 = 0, st = 99;
    float dummy = kDummy;
    GEOOUTS(p.data(), static_cast<int>(p.size()), &grid_type, &nx, &ny, values.data(), &kx, &x0,
            &y0, &dx, &dy, &dummy, &blank_mode, &r1, &r2, &st);
    return st;
}

struct Record {
    float x, y, res, logres;
};

void write_points(const fs::path& path, const std::vector<Record>& recs) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(recs.data()),
              static_cast<std::streamsize>(recs.size() * sizeof(Record)));
}

struct Geometry {
    float x0 = 0, y0 = 0, dx = 1, dy = 1;
    int nx = 10, ny = 10;
};

int minc(const fs::path& grid, const fs::path& points, const Geometry& g, int column = 2,
         int transform = 1, int blank_radius = 0) {
    const std::string gp = grid.string(), pp = points.string();
    float x0 = g.x0, y0 = g.y0, dx = g.dx, dy = g.dy, dummy = kDummy;
    int nx = g.nx, ny = g.ny, per = 2, r[4] = {0, 0, 0, 0}, st = 99;
    MINC(gp.data(), static_cast<int>(gp.size()), &x0, &y0, &dx, &dy, &nx, &ny, &blank_radius,
         pp.data(), static_cast<int>(pp.size()), &column, &dummy, &per, &transform, &r[0], &r[1],
         &r[2], &r[3], &st);
    return st;
}

// Bilinear value of the grid at a position.
double bilinear(const GeosoftGrid& g, double x, double y) {
    const double fx = (x - g.x0) / g.de, fy = (y - g.y0) / g.dv;
    const int i = std::clamp(static_cast<int>(std::floor(fx)), 0, g.ne - 2);
    const int j = std::clamp(static_cast<int>(std::floor(fy)), 0, g.nv - 2);
    const double tx = fx - i, ty = fy - j;
    return (1 - tx) * (1 - ty) * g.at(i, j) + tx * (1 - ty) * g.at(i + 1, j) +
           (1 - tx) * ty * g.at(i, j + 1) + tx * ty * g.at(i + 1, j + 1);
}

}  // namespace

TEST(GeosoftGrid, WrittenGridReadsBackFieldByField) {
    // 3 x 2 nodes, bottom row (1, 2, 3), top row (4, blank, below-dummy).
    const std::vector<float> values{1, 2, 3, 4, kDummy, -2e32f};
    const fs::path path = temp_folder() / "small.grd";
    ASSERT_EQ(geoouts(path, 3, 2, values, 100, -50, 2.5f, 5.0f), 0);
    GeosoftGrid g;
    ASSERT_TRUE(read_grid(path, g));
    EXPECT_EQ(g.file_size, 512u + 6 * 4);
    EXPECT_EQ(g.es, 4);
    EXPECT_EQ(g.sf, 2);
    EXPECT_EQ(g.ne, 3);
    EXPECT_EQ(g.nv, 2);
    EXPECT_EQ(g.kx, 1);
    EXPECT_EQ(g.de, 2.5);
    EXPECT_EQ(g.dv, 5.0);
    EXPECT_EQ(g.x0, 100.0);
    EXPECT_EQ(g.y0, -50.0);
    EXPECT_EQ(g.rot, 0.0);
    EXPECT_EQ(g.zbase, 0.0);
    EXPECT_EQ(g.zmult, 1.0);
    EXPECT_EQ(g.label, std::string(48, '\0'));
    EXPECT_EQ(g.mapno, std::string(16, '\0'));
    EXPECT_EQ(g.proj, 0);
    EXPECT_EQ(g.unitx, 0);
    EXPECT_EQ(g.unity, 0);
    EXPECT_EQ(g.unitz, 0);
    // Valid nodes 1, 2, 3, 4: min 1, max 4, mean 2.5, population variance
    // 1.25 (hand calculation); the median is one of the middle two.
    EXPECT_EQ(g.nvpts, 4);
    EXPECT_EQ(g.izmin, 1.0f);
    EXPECT_EQ(g.izmax, 4.0f);
    EXPECT_TRUE(g.izmed == 2.0f || g.izmed == 3.0f) << g.izmed;
    EXPECT_EQ(g.izmea, 2.5f);
    EXPECT_DOUBLE_EQ(g.zvar, 1.25);
    EXPECT_EQ(g.prcs, 0);
    const std::vector<float> expect{1, 2, 3, 4, kDummy, kDummy};
    EXPECT_EQ(g.values, expect);
}

TEST(GeosoftGrid, RefusedArgumentsLeaveAnEarlierFile) {
    const fs::path path = temp_folder() / "keep.grd";
    const std::vector<float> four{1, 2, 3, 4};
    ASSERT_EQ(geoouts(path, 2, 2, four), 0);
    const auto size_before = fs::file_size(path);
    struct Row {
        const char* what;
        int nx, ny;
        float dx;
        int grid_type, blank_mode, status;
    };
    const Row rows[] = {
        {"no columns", 0, 2, 1, 0, 1, -1},      {"negative rows", 2, -1, 1, 0, 1, -1},
        {"zero spacing", 2, 2, 0, 0, 1, -1},    {"NaN spacing", 2, 2, std::nanf(""), 0, 1, -1},
        {"other grid type", 2, 2, 1, 1, 1, -3}, {"other blank mode", 2, 2, 1, 0, 5, -3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(geoouts(path, r.nx, r.ny, four, 0, 0, r.dx, 1, r.grid_type, r.blank_mode),
                  r.status);
        EXPECT_EQ(fs::file_size(path), size_before);
    }
    EXPECT_EQ(geoouts(temp_folder() / "no_such_folder" / "x.grd", 2, 2, four), -2);
}

TEST(MinimumCurvature, ReproducesAPlaneAndHonoursItsPoints) {
    const fs::path pts = temp_folder() / "plane.pts", grd = temp_folder() / "plane.grd";
    const Geometry geo{-10, 5, 2, 1.5f, 31, 21};
    auto plane = [](double x, double y) { return 3 + 0.5 * x - 0.25 * y; };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ux(-10, 50), uy(5, 35);
    std::vector<Record> recs;
    for (int k = 0; k < 150; ++k) {
        const float x = ux(rng), y = uy(rng);
        recs.push_back({x, y, 0, static_cast<float>(plane(x, y))});
    }
    write_points(pts, recs);
    ASSERT_EQ(minc(grd, pts, geo), 0);
    GeosoftGrid g;
    ASSERT_TRUE(read_grid(grd, g));
    ASSERT_EQ(g.ne, 31);
    ASSERT_EQ(g.nv, 21);
    // A plane has no curvature, so it is the surface; float output and float
    // positions give about 1e-5 of the values' size (up to 30); tolerance 1e-4.
    for (int j = 0; j < g.nv; ++j)
        for (int i = 0; i < g.ne; ++i)
            ASSERT_NEAR(g.at(i, j), plane(geo.x0 + i * geo.dx, geo.y0 + j * geo.dy), 1e-4)
                << i << "," << j;

    // A curved field: the surface passes through every point (those on a
    // node and those between nodes), tolerance 1e-4 from the float output.
    recs.clear();
    for (int k = 0; k < 40; ++k) {
        const bool on_node = k % 2 == 0;
        const float x = on_node ? geo.x0 + geo.dx * (3 * (k % 9) + 1) : ux(rng);
        const float y = on_node ? geo.y0 + geo.dy * (2 * (k % 10) + 1) : uy(rng);
        recs.push_back({x, y, 0, static_cast<float>(std::sin(x / 7) * std::cos(y / 5) * 10)});
    }
    // Keep one point per nearest node, so that none is joined with another.
    std::vector<Record> kept;
    for (const Record& r : recs) {
        auto node = [&](const Record& q) {
            return std::make_pair(std::lround((q.x - geo.x0) / geo.dx),
                                  std::lround((q.y - geo.y0) / geo.dy));
        };
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const Record& q) { return node(q) == node(r); }))
            kept.push_back(r);
    }
    write_points(pts, kept);
    ASSERT_EQ(minc(grd, pts, geo), 0);
    ASSERT_TRUE(read_grid(grd, g));
    for (const Record& r : kept)
        EXPECT_NEAR(bilinear(g, r.x, r.y), r.logres, 1e-4) << r.x << "," << r.y;
}

TEST(MinimumCurvature, SymmetricDataGiveASymmetricGrid) {
    // Points mirrored about the grid's middle column (x = 20) with equal
    // values: the surface is mirrored too (tolerance 1e-4 of values near 1).
    const fs::path pts = temp_folder() / "sym.pts", grd = temp_folder() / "sym.grd";
    const Geometry geo{0, 0, 1, 1, 41, 15};
    std::vector<Record> recs;
    const float half[][3] = {{3.2f, 2.7f, 1.0f},
                             {7.0f, 11.0f, -0.5f},
                             {12.6f, 6.3f, 2.0f},
                             {17.1f, 1.4f, 0.3f},
                             {20.0f, 9.0f, 1.5f}};
    for (const auto& p : half) {
        recs.push_back({p[0], p[1], 0, p[2]});
        if (p[0] != 20.0f) recs.push_back({40.0f - p[0], p[1], 0, p[2]});
    }
    write_points(pts, recs);
    ASSERT_EQ(minc(grd, pts, geo), 0);
    GeosoftGrid g;
    ASSERT_TRUE(read_grid(grd, g));
    for (int j = 0; j < g.nv; ++j)
        for (int i = 0; i < g.ne; ++i)
            ASSERT_NEAR(g.at(i, j), g.at(g.ne - 1 - i, j), 1e-4) << i << "," << j;
}

TEST(MinimumCurvature, ColumnsTransformsAndBadInput) {
    const fs::path pts = temp_folder() / "res.pts";
    const Geometry geo{0, 0, 1, 1, 12, 9};
    std::vector<Record> recs;
    for (int k = 0; k < 12; ++k) {
        const float x = 0.7f * k + 1, y = static_cast<float>((k * 5) % 8) + 0.3f;
        const float logres = 1 + 0.1f * k;
        recs.push_back({x, y, std::pow(10.0f, logres), logres});
    }
    recs.push_back({5, 5, kDummy, kDummy});  // no data in either column
    write_points(pts, recs);
    // Resistivity gridded in log10 (selectors 1 and 2) equals 10 to the
    // power of the log grid (selectors 2 and 1): relative 1e-4 (floats).
    const fs::path res = temp_folder() / "res.grd", log = temp_folder() / "log.grd";
    ASSERT_EQ(minc(res, pts, geo, 1, 2), 0);
    ASSERT_EQ(minc(log, pts, geo, 2, 1), 0);
    GeosoftGrid gr, gl;
    ASSERT_TRUE(read_grid(res, gr));
    ASSERT_TRUE(read_grid(log, gl));
    for (std::size_t k = 0; k < gr.values.size(); ++k)
        ASSERT_NEAR(gr.values[k] / std::pow(10.0, gl.values[k]), 1.0, 1e-4) << k;

    // Blanking: only nodes within one cell of a point keep a value.
    ASSERT_EQ(minc(log, pts, geo, 2, 1, 1), 0);
    ASSERT_TRUE(read_grid(log, gl));
    EXPECT_EQ(gl.at(11, 8), kDummy);
    EXPECT_NE(gl.at(1, 0), kDummy);  // the first point is at (1, 0.3)

    // No usable point: a blank grid and status -4; a point file cut inside
    // a record or missing: -2 and no grid; options not offered: -3.
    const fs::path none = temp_folder() / "none.pts", cut = temp_folder() / "cut.pts";
    write_points(none, {{1, 1, kDummy, kDummy}, {2, 2, -5, kDummy}});
    EXPECT_EQ(minc(res, none, geo, 1, 2), -4);
    ASSERT_TRUE(read_grid(res, gr));
    EXPECT_EQ(gr.nvpts, 0);
    {
        std::ofstream out(cut, std::ios::binary);
        out.write("0123456789", 10);
    }
    const fs::path fresh = temp_folder() / "fresh.grd";
    EXPECT_EQ(minc(fresh, cut, geo), -2);
    EXPECT_EQ(minc(fresh, temp_folder() / "missing.pts", geo), -2);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(minc(fresh, pts, geo, 3, 1), -3);
    EXPECT_EQ(minc(fresh, pts, geo, 1, 7), -3);
    EXPECT_EQ(minc(fresh, pts, Geometry{0, 0, 0, 1, 12, 9}), -1);
}

TEST(MinimumCurvature, LargeGridsThinGridsAndPointsOutside) {
    // A grid large enough for the multigrid solver: points more than half a
    // cell outside are left out, so adding them changes no byte; the points
    // inside are honoured (tolerance 1e-4 from the float output).
    const fs::path pts = temp_folder() / "big.pts", grd = temp_folder() / "big.grd",
                   grd2 = temp_folder() / "big2.grd";
    const Geometry big{-100, -400, 2, 2, 260, 200};
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> ux(-100, 418), uy(-400, -2);
    std::vector<Record> inside;
    for (int k = 0; k < 120; ++k) {
        const float x = big.x0 + big.dx * static_cast<float>((k * 37) % big.nx);
        const float y = big.y0 + big.dy * static_cast<float>((k * 53) % big.ny);
        inside.push_back({x, y, 0, static_cast<float>(2 + std::sin(x / 40) + std::cos(y / 30))});
    }
    write_points(pts, inside);
    ASSERT_EQ(minc(grd, pts, big), 0);
    std::vector<Record> with_outside = inside;
    with_outside.push_back({-102, -100, 0, 50});     // a cell left of the grid
    with_outside.push_back({100, -401.5f, 0, -50});  // below it by 0.75 cells
    with_outside.push_back({5000, 5000, 0, 9});
    write_points(pts, with_outside);
    ASSERT_EQ(minc(grd2, pts, big), 0);
    GeosoftGrid a, b;
    ASSERT_TRUE(read_grid(grd, a));
    ASSERT_TRUE(read_grid(grd2, b));
    EXPECT_EQ(a.values, b.values);
    for (const Record& r : inside)
        EXPECT_NEAR(bilinear(a, r.x, r.y), r.logres, 1e-4) << r.x << "," << r.y;

    // One row or one column (the direct solver): points at both ends and in
    // the middle of a line give that line, to 1e-4 of its range (6) from
    // the float output and the surface's slight pull towards the mean.
    struct Thin {
        const char* what;
        int nx, ny;
    };
    for (const Thin& t : {Thin{"row", 61, 1}, Thin{"column", 1, 61}}) {
        SCOPED_TRACE(t.what);
        const Geometry g{0, 0, 1, 1, t.nx, t.ny};
        const bool row = t.ny == 1;
        std::vector<Record> line;
        for (float at : {0.0f, 30.0f, 60.0f})
            line.push_back({row ? at : 0.0f, row ? 0.0f : at, 0, 0.1f * at});
        write_points(pts, line);
        ASSERT_EQ(minc(grd, pts, g), 0);
        ASSERT_TRUE(read_grid(grd, a));
        ASSERT_EQ(a.values.size(), 61u);
        for (int k = 0; k < 61; ++k)
            ASSERT_NEAR(a.values[static_cast<std::size_t>(k)], 0.1 * k, 6e-4) << k;
    }
}
