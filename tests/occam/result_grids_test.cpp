// Grids and tables of a result: the grid geometry, the sampling of a model
// onto it, the tables' texts, and the files written into a run's product
// folder, read back by a reader of the Geosoft binary grid layout written
// here (version 2: a 512-byte little-endian header, then rows of 4-byte
// floats, bottom row first).
#include "occam/result_grids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "child_process.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/results_run.h"
#include "test_env.h"
#include "text_lines.h"

using namespace occam;
namespace f = occam::formats;

namespace {

using testenv::file_bytes;
using testenv::write_file;

// ---- a Geosoft grid as its layout describes it ---------------------------------------

struct GeosoftGrid {
    std::int32_t es = 0, sf = 0, ne = 0, nv = 0, kx = 0, nvpts = 0;
    double de = 0, dv = 0, x0 = 0, y0 = 0, rot = 0, zbase = 0, zmult = 0;
    std::vector<float> values;  // rows in file order: the bottom row first
    // Node (k, r), 1-based, r = 1 the bottom row.
    float at(int k, int r) const { return values[static_cast<std::size_t>((r - 1) * ne + k - 1)]; }
};

bool read_geosoft(const QString& path, GeosoftGrid& g) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = file.readAll();
    if (b.size() < 512) return false;
    const char* p = b.constData();
    auto i32 = [&](int at) { return qFromLittleEndian<std::int32_t>(p + at); };
    auto f64 = [&](int at) { return qFromLittleEndian<double>(p + at); };
    g.es = i32(0);
    g.sf = i32(4);
    g.ne = i32(8);
    g.nv = i32(12);
    g.kx = i32(16);
    g.de = f64(20);
    g.dv = f64(28);
    g.x0 = f64(36);
    g.y0 = f64(44);
    g.rot = f64(52);
    g.zbase = f64(60);
    g.zmult = f64(68);
    g.nvpts = i32(156);
    const qsizetype count = static_cast<qsizetype>(g.ne) * g.nv;
    if (g.es != 4 || b.size() != 512 + 4 * count) return false;
    g.values.resize(static_cast<std::size_t>(count));
    for (qsizetype k = 0; k < count; ++k)
        g.values[static_cast<std::size_t>(k)] = qFromLittleEndian<float>(p + 512 + 4 * k);
    return true;
}

// ---- small models ---------------------------------------------------------------------------

struct Layer {
    int rows;
    std::vector<int> blocks;  // columns of each block
};

struct Fixture {
    f::MeshFile mesh;
    f::ModelGeometry model;
};

// A mesh of the given column widths and row heights, every triangle free
// except the cells listed (row, column) which are fixed ("0"), and a model
// of the layers, binding offset 0 (node line 2 at position 0).
Fixture build(const std::vector<double>& widths, const std::vector<double>& heights,
              const std::vector<Layer>& layers,
              const std::vector<std::pair<int, int>>& fixed_cells = {}) {
    std::vector<std::array<std::string, 4>> codes(heights.size());
    for (auto& row : codes)
        for (auto& triangle : row) triangle.assign(widths.size(), '?');
    for (const auto& [row, column] : fixed_cells)
        for (auto& triangle : codes[static_cast<std::size_t>(row - 1)])
            triangle[static_cast<std::size_t>(column - 1)] = '0';
    const std::string mesh_text = f::format_mesh_file(false, widths, heights, codes);

    std::string model_text =
        "FORMAT:           OCCAM2MTMOD_1.0\r\nMODEL NAME:       test\r\n"
        "DESCRIPTION:      SIMPLE INVERSION\r\nMESH FILE:        MESH\r\n"
        "MESH TYPE:        PW2D\r\nSTATICS FILE:     none\r\nPREJUDICE FILE:   none\r\n"
        "BINDING OFFSET:   0.0\r\nNUM LAYERS:       " +
        std::to_string(layers.size()) + "\r\n";
    for (const Layer& layer : layers) {
        model_text +=
            std::to_string(layer.rows) + " " + std::to_string(layer.blocks.size()) + "\r\n";
        for (int c : layer.blocks) model_text += std::to_string(c) + " ";
        model_text += "\r\n";
    }
    model_text += "NO. EXCEPTIONS:   0\r\n";

    Fixture fx;
    f::ModelFile model;
    f::Report report;
    EXPECT_TRUE(f::parse_mesh_file(mesh_text, "mesh", fx.mesh, report)) << report.text();
    EXPECT_TRUE(f::parse_model_file(model_text, "model", model, report)) << report.text();
    EXPECT_TRUE(f::build_model_geometry(model, fx.mesh, {}, "model", fx.model, report))
        << report.text();
    return fx;
}

// The section of the sampling test. Columns: padding 50, four of 8 m,
// padding 50 (node lines at -50, 0, 8, 16, 24, 32, 82); rows 7, 3, 6, 8, 10
// m (node depths 0, 7, 10, 16, 24, 34). Smallest width 8 and height 3 give
// cells of 4 m: nodes at -2, 2, ..., 34 across and at depths 2, 6, ... down.
//   layer 1 (0-7):   pad | A 0-8 | B 8-16 | C 16-32 | pad
//   layer 2 (7-10):  pad | D 0-32 | pad          (no row centre inside)
//   layer 3 (10-16): pad | pad                   (no inner block)
//   layer 4 (16-24): pad | E 0-16 | F 16-32 | pad (E fixed, F above 10)
//   layer 5 (24-):   pad | G 0-8 | H 8-32 | pad
Fixture section_fixture() {
    return build(
        {50, 8, 8, 8, 8, 50}, {7, 3, 6, 8, 10},
        {{1, {1, 1, 1, 2, 1}}, {1, {1, 4, 1}}, {1, {3, 3}}, {1, {1, 2, 2, 1}}, {1, {1, 1, 3, 1}}},
        {{4, 2}, {4, 3}});
}

// Parameter numbers of the section fixture's blocks (the padding blocks
// are free too): A 2, B 3, C 4, D 7, F 12, G 15, H 16; E is fixed.
std::vector<double> section_values(double a, double b, double c, double g, double h,
                                   double f_value = 12.0) {
    std::vector<double> v(18, 0.5);
    v[0] = 0;
    v[2] = a;
    v[3] = b;
    v[4] = c;
    v[7] = 2.5;
    v[12] = f_value;
    v[15] = g;
    v[16] = h;
    return v;
}

QString product_folder_of(const QString& name) {
    const QString dir = testenv::fresh_folder(name);
    QDir().mkpath(dir + "/Pelorin");
    return dir;
}

OccamRun run_of(const Fixture& fx, const QString& folder) {
    OccamRun run;
    run.run_folder = folder;
    run.mesh = fx.mesh;
    run.model = fx.model;
    return run;
}

}  // namespace

TEST(ResultGrids, GeometryOfTheCellsAndExtent) {
    // Inner edges of layer 1 at 0 and `span`, maximum depth 100. The first
    // two rows are the documented example; the others sit just inside and
    // just outside the halving rule and the count's last-node rule. Every
    // value is exact in single precision.
    const struct {
        double smallest_width, smallest_height, span;
        float max_depth;
        float cell, xmin, xmax, zmax, zmin;
        int nx, nz;
    } cases[] = {
        {10, 10, 50, 100, 5, -2.5f, 52.5f, -2.5f, -97.5f, 12, 20},
        // 25, 12.5, 6.25: 7.5 is below 25 and 12.5, not below 6.25.
        {50, 10, 50, 100, 6.25f, -3.125f, 53.125f, -3.125f, -96.875f, 10, 16},
        // 2.5 + 2.5 is not below 5: no halving.
        {10, 5, 50, 100, 5, -2.5f, 52.5f, -2.5f, -97.5f, 12, 20},
        // 2.5 + 2.5 is below 5.25: halved once.
        {10.5, 5, 52.5, 100, 2.625f, -1.3125f, 53.8125f, -1.3125f, -98.6875f, 22, 39},
        // 56 / 5 + 1 = 12.2 gives 12, but node 12 (52.5) falls short of 53.5.
        {10, 10, 51, 100, 5, -2.5f, 53.5f, -2.5f, -97.5f, 13, 20},
        // No depth: no row.
        {10, 10, 50, 0, 5, -2.5f, 52.5f, -2.5f, 2.5f, 12, 0},
    };
    for (const auto& c : cases) {
        std::vector<double> widths{100};
        const int inner = static_cast<int>(std::lround(c.span / c.smallest_width));
        for (int k = 0; k < inner; ++k) widths.push_back(c.smallest_width);
        if (std::abs(inner * c.smallest_width - c.span) > 1e-9)
            widths.back() += c.span - inner * c.smallest_width;
        widths.push_back(100);
        std::vector<int> blocks(widths.size(), 1);
        const Fixture fx = build(widths, {c.smallest_height, 40, 200}, {{3, blocks}});
        const ResultGridGeometry g = result_grid_geometry(fx.mesh, fx.model, c.max_depth);
        SCOPED_TRACE(testing::Message() << "width " << c.smallest_width << " height "
                                        << c.smallest_height << " span " << c.span);
        EXPECT_EQ(g.cell, c.cell);
        EXPECT_EQ(g.xmin, c.xmin);
        EXPECT_EQ(g.xmax, c.xmax);
        EXPECT_EQ(g.zmax, c.zmax);
        EXPECT_EQ(g.zmin, c.zmin);
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.nz, c.nz);
    }
}

TEST(ResultGrids, SamplingLayerByLayer) {
    const Fixture fx = section_fixture();
    const ResultGrid grid =
        sample_result_grid(fx.mesh, fx.model, section_values(1, 1.5, 2, 3, 3.5), 44);
    ASSERT_EQ(grid.geometry.cell, 4.0f);
    ASSERT_EQ(grid.geometry.nx, 10);
    ASSERT_EQ(grid.geometry.nz, 11);
    // Rows from the top (depth 2) down (depth 42); "." no data. The first
    // column lies inside layer 1's first block and takes the second block;
    // the last lies beyond every block edge and repeats its left neighbour.
    // Layer 2 holds no row centre (6 and 10 lie outside 7-10); layer 3 has
    // no inner block; E is fixed, F (12) stays in the log grid; rows below
    // the layers repeat the deepest filled row.
    const char* rows[11] = {"AAABBCCCCC", "AAABBCCCCC", "..........", "..........",
                            ".....FFFFF", ".....FFFFF", "GGGHHHHHHH", "GGGHHHHHHH",
                            "GGGHHHHHHH", "GGGHHHHHHH", "GGGHHHHHHH"};
    auto value_of = [](char c) {
        switch (c) {
            case 'A':
                return 1.0f;
            case 'B':
                return 1.5f;
            case 'C':
                return 2.0f;
            case 'F':
                return 12.0f;
            case 'G':
                return 3.0f;
            case 'H':
                return 3.5f;
            default:
                return kGridDummy;
        }
    };
    for (int i = 0; i < 11; ++i)
        for (int k = 1; k <= 10; ++k)
            EXPECT_EQ(grid.at(k, 11 - i), value_of(rows[i][k - 1]))
                << "row from top " << i << " column " << k;

    // Centres of A, B, C and G, H: the thin layer, the fixed block E and F
    // (above 10) give none.
    ASSERT_EQ(grid.centres.size(), 5u);
    const BlockCentre expected[5] = {{4, -3.5f, 10, 1},
                                     {12, -3.5f, std::pow(10.0f, 1.5f), 1.5f},
                                     {24, -3.5f, 100, 2},
                                     {4, -29, 1000, 3},
                                     {20, -29, std::pow(10.0f, 3.5f), 3.5f}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(grid.centres[k].x, expected[k].x) << k;
        EXPECT_EQ(grid.centres[k].z, expected[k].z) << k;
        EXPECT_FLOAT_EQ(grid.centres[k].res, expected[k].res) << k;
        EXPECT_EQ(grid.centres[k].logres, expected[k].logres) << k;
    }

    // The resistivity grid: 10^v, no data where |v| exceeds 10.
    const std::vector<float> res = resistivity_grid(grid.values);
    EXPECT_FLOAT_EQ(res[0], 1000.0f);                                     // G, bottom row
    EXPECT_EQ(res[static_cast<std::size_t>(10 * 6 + 7)], kGridDummy);     // F
    EXPECT_EQ(res[static_cast<std::size_t>(10 * 6 + 0)], kGridDummy);     // E
    EXPECT_FLOAT_EQ(res[static_cast<std::size_t>(10 * 10 + 9)], 100.0f);  // C, top row
}

TEST(ResultGrids, TableTexts) {
    EXPECT_EQ(result_xyz_header(), "         X,         Z,         Res,      LogRes");
    EXPECT_EQ(result_xyz_header().size(), 47);
    EXPECT_EQ(data_fit_header(),
              "         X,        Freq,         Res,      ResMod,      ResErr,        ResZ,"
              "         Phz,      PhzMod,      PhzErr,        PhzZ");
    EXPECT_EQ(data_fit_header().size(), 127);

    EXPECT_EQ(result_xyz_text({{1234.5f, -17.25f, 100.0f, 2.0f}, {-5, -1000, 0.5f, -0.30103f}}),
              "         X,         Z,         Res,      LogRes\r\n"
              "   1234.50,    -17.25, 1.00000E+02, 2.00000E+00\r\n"
              "     -5.00,  -1000.00, 5.00000E-01,-3.01030E-01\r\n");

    // The point file: 16 little-endian bytes a centre, in order.
    const QByteArray points = result_point_records({{1, -2, 3, 4}, {5, 6, 7, 8}});
    ASSERT_EQ(points.size(), 32);
    const float fields[8] = {1, -2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(qFromLittleEndian<float>(points.constData() + 4 * k), fields[k]) << k;

    // Data fit: two sites, two frequencies; absent values are "*".
    f::ResponseFile r;
    r.site_names = {"S1", "S2"};
    r.offsets = {0.0, 1250.25};
    r.frequencies = {0.01, 8192};
    r.values.assign(2 * 2 * 2 * 4, f::response_missing);
    r.value(1, 1, 1, 1) = 2.5f;
    r.value(1, 1, 1, 2) = 2.4f;
    r.value(1, 1, 1, 3) = 0.1f;
    r.value(1, 1, 1, 4) = -1.25f;
    r.value(2, 2, 2, 1) = 45.0f;
    r.value(2, 2, 2, 4) = 123456.78f;
    const auto lines = lines_of(data_fit_text(r).toStdString());
    ASSERT_EQ(lines.size(), 5u);
    const std::string star = "           *";
    EXPECT_EQ(lines[1],
              "       0.0, 1.00000E-02,      2.5000,      2.4000,      0.1000,     -1.2500," +
                  star + "," + star + "," + star + "," + star);
    EXPECT_EQ(lines[2], "       0.0, 8.19200E+03," + star + "," + star + "," + star + "," + star +
                            "," + star + "," + star + "," + star + "," + star);
    EXPECT_EQ(lines[4], "    1250.3, 8.19200E+03," + star + "," + star + "," + star + "," + star +
                            ",     45.0000," + star + "," + star + ", 123456.8000");
    EXPECT_TRUE(data_fit_text(r).endsWith("\r\n"));
    // No site: the header alone.
    EXPECT_EQ(data_fit_text(f::ResponseFile{}), data_fit_header().toLatin1() + "\r\n");
}

TEST(ResultGrids, FilesOfAnIterationReadBack) {
    const Fixture fx = section_fixture();
    const QString folder = product_folder_of("section");
    const OccamRun run = run_of(fx, folder);
    const GridWriteReport report =
        write_result_grids(run, "ITER05.iter", section_values(1, 1.5, 2, 3, 3.5), "44 m");
    EXPECT_TRUE(report.all_written()) << report.messages.join("\n").toStdString();
    EXPECT_EQ(report.files_written, 5);
    EXPECT_EQ(report.centre_count, 5);

    // Only the five files: the point file is gone, no temporary is left.
    const QDir product(folder + "/Pelorin");
    QStringList files = product.entryList(QDir::Files | QDir::Hidden);
    files.sort(Qt::CaseSensitive);
    EXPECT_EQ(files, QStringList({"ITER05.xyz", "ITER05_LogRes_smth.grd", "ITER05_logres.grd",
                                  "ITER05_res.grd", "ITER05_res_smth.grd"}));

    const auto xyz = lines_of(file_bytes(product.filePath("ITER05.xyz")).toStdString());
    ASSERT_EQ(xyz.size(), 6u);
    EXPECT_EQ(xyz[0], "         X,         Z,         Res,      LogRes");
    EXPECT_EQ(xyz[1], "      4.00,     -3.50, 1.00000E+01, 1.00000E+00");
    EXPECT_EQ(xyz[5], "     20.00,    -29.00, 3.16228E+03, 3.50000E+00");

    // Header fields and value order of both sampled grids: 10 nodes a row,
    // 11 rows, cells of 4 m, the bottom-left node at (-2, -42), the bottom
    // row first.
    const ResultGrid expected =
        sample_result_grid(fx.mesh, fx.model, section_values(1, 1.5, 2, 3, 3.5), 44);
    for (const char* name : {"ITER05_logres.grd", "ITER05_res.grd"}) {
        SCOPED_TRACE(name);
        GeosoftGrid g;
        ASSERT_TRUE(read_geosoft(product.filePath(name), g));
        EXPECT_EQ(g.sf, 2);
        EXPECT_EQ(g.ne, 10);
        EXPECT_EQ(g.nv, 11);
        EXPECT_EQ(g.kx, 1);
        EXPECT_EQ(g.de, 4.0);
        EXPECT_EQ(g.dv, 4.0);
        EXPECT_EQ(g.x0, -2.0);
        EXPECT_EQ(g.y0, -42.0);
        EXPECT_EQ(g.rot, 0.0);
        EXPECT_EQ(g.zmult, 1.0);
        const bool log = std::string(name) == "ITER05_logres.grd";
        const std::vector<float> want = log ? expected.values : resistivity_grid(expected.values);
        EXPECT_EQ(g.values, want);
        // 110 nodes, 30 without data in both (two empty rows and E's five
        // nodes in two rows), F's 10 only in the resistivity grid.
        EXPECT_EQ(g.nvpts, log ? 80 : 70);
    }
    GeosoftGrid g;
    ASSERT_TRUE(read_geosoft(product.filePath("ITER05_logres.grd"), g));
    EXPECT_EQ(g.at(1, 1), 3.0f);    // G, at the bottom left
    EXPECT_EQ(g.at(10, 11), 2.0f);  // C, at the top right
}

// Down to 45.5 m the rows (4 m cells from 2 m below the top) do not end
// on the far limit: 43.5 m below the first row's 2 m takes 11.375 cells,
// so 12 rows reach 46 m. Each node of the sampled grids must hold the
// model at the place its header gives it, and no row may lie above the
// top. The model is read off the section fixture's drawing by hand; nodes
// on a block edge, beside the side blocks and below the mesh are not
// judged.
TEST(ResultGrids, SampledGridsHoldTheModelWhereTheirHeaderPutsIt) {
    const Fixture fx = section_fixture();
    const QString folder = product_folder_of("uneven_depth");
    const GridWriteReport report = write_result_grids(run_of(fx, folder), "ITER05.iter",
                                                      section_values(1, 1.5, 2, 3, 3.5), "45.5");
    ASSERT_TRUE(report.all_written()) << report.messages.join("\n").toStdString();

    struct Block {
        double top, bottom, left, right;
        float value;  // log10 resistivity; kGridDummy: no data
    };
    const Block blocks[] = {
        {0, 7, 0, 8, 1},
        {0, 7, 8, 16, 1.5f},
        {0, 7, 16, 32, 2},
        {7, 10, 0, 32, 2.5f},
        {10, 16, 0, 32, kGridDummy},  // no inner block
        {16, 24, 0, 16, kGridDummy},  // E, fixed
        {16, 24, 16, 32, 12},
        {24, 34, 0, 8, 3},
        {24, 34, 8, 32, 3.5f},
    };
    for (const char* name : {"ITER05_logres.grd", "ITER05_res.grd"}) {
        SCOPED_TRACE(name);
        const bool log = std::string(name) == "ITER05_logres.grd";
        GeosoftGrid g;
        ASSERT_TRUE(read_geosoft(folder + "/Pelorin/" + name, g));
        ASSERT_EQ(g.ne, 10);
        ASSERT_EQ(g.nv, 12);
        EXPECT_EQ(g.x0, -2.0);
        EXPECT_EQ(g.de, 4.0);
        // The top row half a cell below the top, the bottom row 11 cells
        // further down.
        EXPECT_EQ(g.y0 + (g.nv - 1) * g.dv, -2.0);
        EXPECT_EQ(g.y0, -46.0);
        int judged = 0;
        for (int r = 1; r <= g.nv; ++r)
            for (int k = 1; k <= g.ne; ++k) {
                const double x = g.x0 + (k - 1) * g.de, depth = -(g.y0 + (r - 1) * g.dv);
                for (const Block& b : blocks) {
                    if (x <= b.left + 0.01 || x >= b.right - 0.01 || depth <= b.top + 0.01 ||
                        depth >= b.bottom - 0.01)
                        continue;
                    float want = b.value;
                    if (!log && want != kGridDummy)
                        want = std::abs(want) > 10 ? kGridDummy : std::pow(10.0f, want);
                    EXPECT_FLOAT_EQ(g.at(k, r), want)
                        << "node " << k << "," << r << " at x " << x << ", depth " << depth;
                    ++judged;
                }
            }
        EXPECT_EQ(judged, 56);  // 8 columns by 7 rows: depths 2 to 30, 10 on an edge
    }
}

// The four grids of one result lie on one lattice, so that node-by-node
// arithmetic between a sampled and a smooth grid compares the same places,
// also where the depth span is not a whole number of cells: down to 45.5 m
// and to 46.5 m the rows must span from 2 m to 43.5 m and to 44.5 m below
// the top (10.375 and 10.625 cells of 4 m), which takes 12 rows either way
// (counted as in the geometry test); from 2 m down they reach 46 m. No row
// lies above the top of the mesh (elevation 0), and on that lattice the
// smooth grids still pass through every block centre.
TEST(ResultGrids, AllFourGridsLieOnOneLattice) {
    const Fixture fx = section_fixture();
    const std::vector<double> values = section_values(1, 1.5, 2, 3, 3.5);
    // The centres of A, B, C and G, H with their log10 resistivities, read
    // off the fixture's drawing.
    const double centres[5][3] = {
        {4, -3.5, 1}, {12, -3.5, 1.5}, {24, -3.5, 2}, {4, -29, 3}, {20, -29, 3.5}};
    // Bilinear interpolation between the nodes, at a place given in the
    // grid's coordinates as its header puts them.
    auto between_nodes = [](const GeosoftGrid& g, double x, double z, auto value_of) {
        const double px = (x - g.x0) / g.de, pz = (z - g.y0) / g.dv;
        const int k = std::clamp(static_cast<int>(std::floor(px)), 0, g.ne - 2);
        const int r = std::clamp(static_cast<int>(std::floor(pz)), 0, g.nv - 2);
        const double tx = px - k, tz = pz - r;
        auto at = [&](int dk, int dr) { return value_of(g.at(k + 1 + dk, r + 1 + dr)); };
        return (1 - tx) * (1 - tz) * at(0, 0) + tx * (1 - tz) * at(1, 0) +
               (1 - tx) * tz * at(0, 1) + tx * tz * at(1, 1);
    };
    for (const char* max_depth : {"45.5", "46.5"}) {
        SCOPED_TRACE(max_depth);
        const QString folder = product_folder_of("one_lattice");
        const GridWriteReport report =
            write_result_grids(run_of(fx, folder), "ITER05.iter", values, max_depth);
        ASSERT_TRUE(report.all_written()) << report.messages.join("\n").toStdString();
        for (const char* name : {"ITER05_logres.grd", "ITER05_res.grd", "ITER05_res_smth.grd",
                                 "ITER05_LogRes_smth.grd"}) {
            SCOPED_TRACE(name);
            GeosoftGrid g;
            ASSERT_TRUE(read_geosoft(folder + "/Pelorin/" + name, g));
            EXPECT_EQ(g.ne, 10);
            EXPECT_EQ(g.nv, 12);
            EXPECT_EQ(g.de, 4.0);
            EXPECT_EQ(g.dv, 4.0);
            EXPECT_EQ(g.x0, -2.0);
            EXPECT_EQ(g.y0, -46.0);
            EXPECT_LE(g.y0 + (g.nv - 1) * g.dv, 0.0) << "the top row lies above the ground";
            if (std::string(name).find("smth") == std::string::npos) continue;
            // Gridded as log10 resistivity, so the log of the resistivity
            // grid is interpolated; tolerance 1e-4 from the float output.
            const bool log = std::string(name) == "ITER05_LogRes_smth.grd";
            for (const auto& c : centres) {
                const double v = between_nodes(g, c[0], c[1], [&](float node) {
                    return log ? static_cast<double>(node) : std::log10(static_cast<double>(node));
                });
                EXPECT_NEAR(v, c[2], 1e-4) << "centre at " << c[0] << ", " << c[1];
            }
        }
    }
}

TEST(ResultGrids, SmoothGridsReproduceAPlaneThroughTheCentres) {
    // Block values on the plane v = 2 + 0.01 x + 0.02 z at the five block
    // centres (A, B, C at z -3.5; G, H at z -29): a surface of least
    // curvature through them is that plane, at every node of the grid.
    auto plane = [](double x, double z) { return 2 + 0.01 * x + 0.02 * z; };
    const Fixture fx = section_fixture();
    const QString folder = product_folder_of("plane");
    const std::vector<double> values = section_values(
        plane(4, -3.5), plane(12, -3.5), plane(24, -3.5), plane(4, -29), plane(20, -29));
    const GridWriteReport report = write_result_grids(run_of(fx, folder), "ITER7", values, "44");
    ASSERT_TRUE(report.all_written()) << report.messages.join("\n").toStdString();
    GeosoftGrid log_grid, res_grid;
    ASSERT_TRUE(read_geosoft(folder + "/Pelorin/ITER7_LogRes_smth.grd", log_grid));
    ASSERT_TRUE(read_geosoft(folder + "/Pelorin/ITER7_res_smth.grd", res_grid));
    ASSERT_EQ(log_grid.ne, 10);
    ASSERT_EQ(log_grid.nv, 11);
    // Float positions and output: about 1e-6 of values near 2; tolerance
    // 1e-4 (relative for the resistivity).
    for (int r = 1; r <= 11; ++r)
        for (int k = 1; k <= 10; ++k) {
            const double v = plane(-2 + 4.0 * (k - 1), -42 + 4.0 * (r - 1));
            EXPECT_NEAR(log_grid.at(k, r), v, 1e-4) << k << "," << r;
            EXPECT_NEAR(res_grid.at(k, r) / std::pow(10.0, v), 1.0, 1e-4) << k << "," << r;
        }
}

TEST(ResultGrids, WhatStopsTheGridsAndWhatFails) {
    const Fixture fx = section_fixture();
    const std::vector<double> values = section_values(1, 1.5, 2, 3, 3.5);
    const struct {
        const char* name;
        const char* iteration;
        std::size_t value_count;
        const char* max_depth;
        bool product;
        const char* message;
    } stops[] = {
        {"no values", "ITER05.iter", 0, "44", true, "No iteration is loaded in the viewer"},
        {"wrong count", "ITER05.iter", 17, "44", true, "No iteration is loaded in the viewer"},
        {"no name", "", 18, "44", true, "No iteration is loaded in the viewer"},
        {"not a bare name", "../ITER05.iter", 18, "44", true, "No iteration is loaded"},
        {"no folder", "ITER05.iter", 18, "44", false,
         "/Pelorin does not exist: the grids of ITER05 were not written"},
        {"no depth", "ITER05.iter", 18, "none", true, "would have no row: Max Depth (none)"},
        {"too deep", "ITER05.iter", 18, "1e7", true, "would have 25000000 nodes"},
    };
    for (const auto& c : stops) {
        SCOPED_TRACE(c.name);
        const QString folder = product_folder_of("stop");
        if (!c.product) QDir(folder + "/Pelorin").removeRecursively();
        std::vector<double> v = values;
        v.resize(c.value_count);
        const GridWriteReport report =
            write_result_grids(run_of(fx, folder), c.iteration, v, c.max_depth);
        EXPECT_TRUE(report.stopped);
        EXPECT_FALSE(report.all_written());
        ASSERT_EQ(report.messages.size(), 1);
        EXPECT_TRUE(report.messages[0].contains(c.message)) << report.messages[0].toStdString();
        EXPECT_TRUE(QDir(folder + "/Pelorin").entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A file that cannot be written (a folder holds its name) is reported
    // and named; the others are written all the same.
    const QString folder = product_folder_of("blocked");
    QDir().mkpath(folder + "/Pelorin/ITER05_res.grd");
    GridWriteReport report = write_result_grids(run_of(fx, folder), "ITER05.iter", values, "44");
    EXPECT_FALSE(report.stopped);
    EXPECT_FALSE(report.all_written());
    EXPECT_EQ(report.files_written, 4);
    EXPECT_EQ(report.files_failed, 1);
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_TRUE(report.messages[0].startsWith("The grid " + folder +
                                              "/Pelorin/ITER05_res.grd could not be written: "))
        << report.messages[0].toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/Pelorin/ITER05_logres.grd").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/Pelorin/ITER05_res.grd").isDir());

    // The data-fit table without a response is not written, and says so.
    report = write_data_fit_table(run_of(fx, folder), "ITER05.iter", nullptr);
    EXPECT_FALSE(report.all_written());
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_EQ(report.messages[0], "The data-fit table " + folder +
                                      "/Pelorin/ITER05_data_fit.dat was not written: no response "
                                      "of ITER05.iter is loaded");
}

TEST(ResultGrids, NothingIsWrittenOutsideTheRunFolder) {
    const Fixture fx = section_fixture();
    const std::vector<double> values = section_values(1, 1.5, 2, 3, 3.5);
    const QString outside_dir = testenv::fresh_folder("elsewhere");

    // Names in the product folder that are links to files elsewhere (a
    // table, a grid of the program and a smooth grid of the library): each
    // is refused naming it, the files they lead to stay, the links stay.
    const QString folder = product_folder_of("links");
    const QStringList linked_names = {"ITER05.xyz", "ITER05_res.grd", "ITER05_res_smth.grd",
                                      "ITER05_data_fit.dat"};
    for (const QString& name : linked_names) {
        write_file(outside_dir + "/" + name, "keep me");
        ASSERT_TRUE(QFile::link(outside_dir + "/" + name, folder + "/Pelorin/" + name));
    }
    GridWriteReport report = write_result_grids(run_of(fx, folder), "ITER05.iter", values, "44");
    const f::ResponseFile no_sites;
    const GridWriteReport table =
        write_data_fit_table(run_of(fx, folder), "ITER05.iter", &no_sites);
    EXPECT_EQ(report.files_written, 2);
    EXPECT_EQ(report.files_failed, 3);
    EXPECT_EQ(table.files_failed, 1);
    report.messages << table.messages;
    ASSERT_EQ(report.messages.size(), 4);
    for (int k = 0; k < 4; ++k) {
        const QString& name = linked_names[k];
        EXPECT_TRUE(report.messages[k].contains(folder + "/Pelorin/" + name + " could not be "))
            << report.messages[k].toStdString();
        EXPECT_TRUE(report.messages[k].endsWith(
            ": the name is a symbolic link, which is not written through"))
            << report.messages[k].toStdString();
        EXPECT_EQ(file_bytes(outside_dir + "/" + name), "keep me") << name.toStdString();
        EXPECT_TRUE(QFileInfo(folder + "/Pelorin/" + name).isSymLink()) << name.toStdString();
    }
    EXPECT_EQ(QDir(outside_dir).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // A product folder that is a link to a folder elsewhere is refused.
    const QString linked = testenv::fresh_folder("linked_run");
    ASSERT_TRUE(QFile::link(outside_dir, linked + "/Pelorin"));
    report = write_result_grids(run_of(fx, linked), "ITER05.iter", values, "44");
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_TRUE(report.messages[0].contains("leads outside the run folder"))
        << report.messages[0].toStdString();
    EXPECT_EQ(QDir(outside_dir).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// The files of a result under a file-size limit (as on a full disk): each
// failure is told with the system's reason, also those of the grids the
// numerical library writes, and the earlier files stay byte for byte.
TEST(ResultGrids, AFullDiskIsToldAndTheEarlierFilesStay) {
    const Fixture fx = section_fixture();
    const std::vector<double> values = section_values(1, 1.5, 2, 3, 3.5);
    const QString folder = product_folder_of("full_disk");
    const QStringList names = {"ITER05.xyz",          "ITER05_LogRes_smth.grd",
                               "ITER05_data_fit.dat", "ITER05_logres.grd",
                               "ITER05_res.grd",      "ITER05_res_smth.grd"};
    for (const QString& name : names) write_file(folder + "/Pelorin/" + name, "earlier");
    // 100 bytes: room for the point file (5 centres of 16 bytes), none for
    // a grid, the .xyz table of 5 centres or the data-fit header.
    const QString said = testenv::in_child({.file_size = 100}, [&] {
        const f::ResponseFile no_sites;
        GridWriteReport r = write_result_grids(run_of(fx, folder), "ITER05.iter", values, "44");
        r.messages << write_data_fit_table(run_of(fx, folder), "ITER05.iter", &no_sites).messages;
        return r.messages.join('\n');
    });
    const QStringList messages = said.split('\n');
    ASSERT_EQ(messages.size(), 6) << said.toStdString();
    const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const QString& m : messages) EXPECT_TRUE(m.endsWith(": " + too_large)) << m.toStdString();
    for (const QString& name : names)
        EXPECT_EQ(file_bytes(folder + "/Pelorin/" + name), "earlier") << name.toStdString();
    QStringList files = QDir(folder + "/Pelorin").entryList(QDir::Files | QDir::Hidden);
    QStringList expected = names;
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The files of a result take the user's umask (a fresh product folder).
TEST(ResultGrids, FilesTakeTheUmask) {
    const Fixture fx = section_fixture();
    const std::vector<double> values = section_values(1, 1.5, 2, 3, 3.5);
    for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
        const QString folder = product_folder_of("umask");
        const QString said = testenv::in_child({.umask = umask}, [&] {
            const f::ResponseFile no_sites;
            GridWriteReport r = write_result_grids(run_of(fx, folder), "ITER05.iter", values, "44");
            r.messages
                << write_data_fit_table(run_of(fx, folder), "ITER05.iter", &no_sites).messages;
            return r.messages.join('\n');
        });
        EXPECT_EQ(said, "");
        const QStringList files = QDir(folder + "/Pelorin").entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(files.size(), 6);
        for (const QString& name : files)
            EXPECT_EQ(testenv::file_mode(folder + "/Pelorin/" + name), 0666 & ~umask)
                << name.toStdString() << " umask " << std::oct << umask;
    }
}

TEST(ResultGrids, RealRunLastIterationGriddedAndReadBack) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "real_grids");
    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok)
        << QStringList(opening.messages.begin(), opening.messages.end()).join("\n").toStdString();
    const OccamRun& run = opening.run;
    ASSERT_EQ(run.history.highest, 17);
    const IterationValues iteration = read_iteration_values(run, "ITER17.iter");
    ASSERT_TRUE(iteration.ok) << iteration.why.toStdString();
    ASSERT_EQ(iteration.values.size(), 3753u);

    // Smallest column 4 m and row 5 m: cells of 2 m. Layer 1's side blocks
    // (661.2 m of 7 columns each, the first ending at the binding offset 0)
    // leave the nodes from -1 m to 2316.9 m across (node lines at -661.2 m
    // to 2977.1 m; sums of the file's widths, hence the tolerance). The
    // viewer's default depth of 2000 m gives 1000 rows; the files are
    // written down to 300 m (150 rows), which keeps the library's smoothing
    // of this test to seconds.
    const ResultGridGeometry full = result_grid_geometry(run.mesh, run.model, 2000);
    EXPECT_EQ(full.cell, 2.0f);
    EXPECT_NEAR(full.xmin, -1.0, 1e-3);
    EXPECT_NEAR(full.xmax, 2316.9, 1e-3);
    EXPECT_EQ(full.nx, 1160);
    EXPECT_EQ(full.nz, 1000);
    const GridWriteReport report = write_result_grids(run, "ITER17.iter", iteration.values, "300");
    ASSERT_TRUE(report.all_written()) << report.messages.join("\n").toStdString();
    const ResultGridGeometry& geo = report.geometry;
    EXPECT_EQ(geo.nx, 1160);
    EXPECT_EQ(geo.nz, 150);

    GeosoftGrid g;
    ASSERT_TRUE(read_geosoft(dir + "/Pelorin/ITER17_logres.grd", g));
    EXPECT_EQ(g.ne, geo.nx);
    EXPECT_EQ(g.nv, geo.nz);
    EXPECT_EQ(g.de, 2.0);
    EXPECT_EQ(g.x0, static_cast<double>(geo.xmin));
    EXPECT_EQ(g.y0, static_cast<double>(geo.zmin));
    EXPECT_EQ(g.nvpts, geo.nx * geo.nz);  // every block of the run is free

    // Every node well inside an inner block holds that block's value: the
    // block is found here from its extents on the mesh, independently of
    // the sampling.
    const auto& mesh = run.mesh;
    int checked = 0;
    for (int r = 1; r <= g.nv; r += 2)
        for (int k = 1; k <= g.ne; k += 3) {
            const double x = g.x0 + (k - 1) * g.de, depth = -(g.y0 + (r - 1) * g.dv);
            for (const f::ModelBlock& b : run.model.blocks) {
                const double left = mesh.node_positions[b.extents[1] - 1];
                const double right = mesh.node_positions[b.extents[3] - 1];
                const double top = mesh.node_depths[b.extents[0] - 1];
                const double bottom = mesh.node_depths[b.extents[2] - 1];
                if (x <= left + 0.01 || x >= right - 0.01 || depth <= top + 0.01 ||
                    depth >= bottom - 0.01)
                    continue;
                const bool side = b.extents[1] == 1 || b.extents[3] == mesh.nodes_across;
                if (side) break;
                EXPECT_EQ(g.at(k, r), static_cast<float>(iteration.values[b.parameter]))
                    << k << "," << r;
                ++checked;
                break;
            }
        }
    EXPECT_GT(checked, 20000);

    // The block-centre table: one line per centre, and the resistivity grid
    // 10 to the power of the log grid.
    const auto xyz = lines_of(file_bytes(dir + "/Pelorin/ITER17.xyz").toStdString());
    EXPECT_EQ(static_cast<int>(xyz.size()), report.centre_count + 1);
    GeosoftGrid res;
    ASSERT_TRUE(read_geosoft(dir + "/Pelorin/ITER17_res.grd", res));
    EXPECT_FLOAT_EQ(res.at(500, 100), std::pow(10.0f, g.at(500, 100)));

    // Occam2D's own response: the data-fit table has a line per site and
    // frequency.
    ResponseLoad load = load_iteration_response(run, 17, {});
    ASSERT_TRUE(load.ok) << load.message.toStdString();
    EXPECT_TRUE(write_data_fit_table(run, "ITER17.iter", &load.response).all_written());
    const auto fit = lines_of(file_bytes(dir + "/Pelorin/ITER17_data_fit.dat").toStdString());
    EXPECT_EQ(fit.size(), 1 + load.response.site_names.size() * load.response.frequencies.size());
    EXPECT_EQ(fit[0].size(), 127u);
}
