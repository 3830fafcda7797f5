// The topography mask of a mesh: the reading settings, the topography
// file, the ground surface through the numerical library's spline, the
// masking rules, and the masked mesh written beside its model and read back
// by the program's own readers.
#include "occam/topo_mask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "occam/formats/mesh_file.h"
#include "occam/occam_files.h"
#include "occam/results_run.h"
#include "occam/state.h"
#include "test_env.h"

using namespace occam;
namespace f = occam::formats;

namespace {

using testenv::file_bytes;
using testenv::fresh_folder;
using testenv::write_file;

// A mesh of eight 10 m columns and rows of 10, 15 and 20 m (node depths 0,
// 10, 25, 45), every triangle free; node line j at 10 (j - 1) m.
f::MeshFile example_mesh() {
    const std::string text =
        f::format_mesh_file(true, std::vector<double>(8, 10.0), {10, 15, 20}, {});
    f::MeshFile mesh;
    f::Report report;
    EXPECT_TRUE(f::parse_mesh_file(text, "mesh", mesh, report)) << report.text();
    for (int j = 0; j <= 8; ++j) mesh.node_positions.push_back(10.0 * j);
    return mesh;
}

// The ground given at the node lines of the example mesh, straight between.
GroundSurface ground_at_nodes(const std::vector<double>& depths) {
    GroundSurface ground;
    for (std::size_t j = 0; j < depths.size(); ++j)
        ground.position.push_back(10.0 * static_cast<double>(j));
    ground.depth = depths;
    return ground;
}

// A run folder with that mesh ("mesh") and a model naming it "MESH": one
// layer a row, blocks of 1, 2, 2, 2, 1 columns.
QString example_model_folder(const QString& name) {
    const QString dir = fresh_folder(name);
    write_file(dir + "/mesh", QByteArray::fromStdString(f::format_mesh_file(
                                  true, std::vector<double>(8, 10.0), {10, 15, 20}, {})));
    QByteArray model =
        "FORMAT:           OCCAM2MTMOD_1.0\r\nMODEL NAME:       example\r\n"
        "DESCRIPTION:      SIMPLE INVERSION\r\nMESH FILE:        MESH\r\n"
        "MESH TYPE:        PW2D\r\nSTATICS FILE:     none\r\nPREJUDICE FILE:   none\r\n"
        "BINDING OFFSET:   10.0\r\nNUM LAYERS:       3\r\n";
    for (int layer = 0; layer < 3; ++layer)
        model += "     1     5\r\n     1     2     2     2     1\r\n";
    model += "NO. EXCEPTIONS:   0\r\n";
    write_file(dir + "/model", model);
    return dir;
}

using Triangle = std::tuple<int, int, int>;  // row, column, triangle

std::set<Triangle> masked_triangles(const MeshCodeRows& rows) {
    std::set<Triangle> out;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int t = 0; t < 4; ++t)
            for (std::size_t c = 0; c < rows[r][t].size(); ++c)
                if (rows[r][t][c] == '0')
                    out.insert({static_cast<int>(r) + 1, static_cast<int>(c) + 1, t + 1});
    return out;
}

std::set<Triangle> whole_cells(std::initializer_list<std::pair<int, int>> cells) {
    std::set<Triangle> out;
    for (const auto& [row, column] : cells)
        for (int t = 1; t <= 4; ++t) out.insert({row, column, t});
    return out;
}

std::set<Triangle> operator+(std::set<Triangle> a, const std::set<Triangle>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

TEST(TopoMask, ReadingSettingsAreCheckedInOrder) {
    const struct {
        const char *first, *step, *station, *elevation;
        const char* message;  // empty: accepted
        TopoReadSettings settings;
    } cases[] = {
        {"abc", "1", "2", "3", "The number of the first data line is not numeric", {}},
        {"", "1", "2", "3", "The number of the first data line is not numeric", {}},
        {"0", "1", "2", "3", "The number of the first data line must be positive", {}},
        {"0.4", "1", "0", "z", "The number of the first data line must be positive", {}},
        {"2", "x", "0", "3", "The station column location must be positive", {}},
        {"2", "1", "2", "z", "The elevation column location is not numeric", {}},
        {"2", "1", "2", "-1", "The elevation column location must be positive", {}},
        {"2", "1", "3", "3", "The station and elevation columns must be different columns", {}},
        // Nearest whole numbers, halves to even; the step and the station
        // column take their leading numbers.
        {"2.5", "2.5 lines", "3.5th", "1.5", "", {2, 2, 4, 2}},
        {" 7 ", "", "1", "2", "", {7, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        TopoReadSettings s;
        QString message;
        const bool ok = topo_read_settings(c.first, c.step, c.station, c.elevation, s, message);
        SCOPED_TRACE(testing::Message()
                     << c.first << "|" << c.step << "|" << c.station << "|" << c.elevation);
        EXPECT_EQ(ok, QString(c.message).isEmpty());
        EXPECT_EQ(message, c.message);
        if (ok) {
            EXPECT_EQ(s.first_line, c.settings.first_line);
            EXPECT_EQ(s.step, c.settings.step);
            EXPECT_EQ(s.station_column, c.settings.station_column);
            EXPECT_EQ(s.elevation_column, c.settings.elevation_column);
        }
    }
}

TEST(TopoMask, TopographyRecords) {
    // Words: a name, the station (column 2), the elevation (column 3).
    const struct {
        const char* name;
        const char* text;
        int first_line, step;
        std::vector<std::pair<double, double>> points;
        int short_records, unreadable;
    } cases[] = {
        {"comments and empty lines are passed over",
         "Name Stn DTM\r\nA 0 100\r\n! note\r\n\r\nB 10 110\r\n\\ note\r\nC 20 120\r\n",
         2,
         1,
         {{0, 100}, {10, 110}, {20, 120}},
         0,
         0},
        {"a step of 2 from line 2 takes lines 3, 5 and 7",
         "h\nA 0 100\nB 10 110\nC 20 120\nD 30 130\nE 40 140\nF 50 150\n",
         2,
         2,
         {{10, 110}, {30, 130}, {50, 150}},
         0,
         0},
        {"comments do not count toward the step",
         "h\nA 0 100\n! x\nB 10 110\nC 20 120\n",
         2,
         2,
         {{10, 110}},
         0,
         0},
        {"empty lines count but are never taken",
         "h\n\nA 0 100\nB 10 110\n\nC 20 120\n",
         2,
         2,
         {{0, 100}, {20, 120}},
         0,
         0},
        {"a step of 0 takes every line", "A 0 100\nB 10 110\n", 1, 0, {{0, 100}, {10, 110}}, 0, 0},
        {"lines before the first data line are passed over whatever they hold",
         "A 0 100\nB 10 110\nC 20 120\n",
         3,
         1,
         {{20, 120}},
         0,
         0},
        {"a record with too few values is skipped, not filled from the one before",
         "A 0 100\nB 10\nC 20 120\nD\n",
         1,
         1,
         {{0, 100}, {20, 120}},
         2,
         0},
        {"a value that is not a number drops the record",
         "A 0 100\nB x 110\nC 20 1.2.3\nD 30 1.3e2\n",
         1,
         1,
         {{0, 100}, {30, 130}},
         0,
         2},
        {"lone CR line ends, commas, semicolons and tabs",
         "h\rA,0;100\rB\t-10\t1e2\r",
         2,
         1,
         {{0, 100}, {-10, 100}},
         0,
         0},
        {"no record at all", "header only\n", 2, 1, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TopoReadSettings s;
        s.first_line = c.first_line;
        s.step = c.step;
        const TopoReading r = read_locations_text(c.text, s, "topo.dat");
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(r.points.size(), c.points.size());
        for (std::size_t k = 0; k < c.points.size(); ++k) {
            EXPECT_EQ(r.points[k].station, c.points[k].first) << k;
            EXPECT_EQ(r.points[k].elevation, c.points[k].second) << k;
        }
        EXPECT_EQ(r.short_records, c.short_records);
        EXPECT_EQ(r.unreadable_records, c.unreadable);
        EXPECT_EQ(r.notes.size(), (c.short_records > 0 ? 1 : 0) + (c.unreadable > 0 ? 1 : 0));
    }
    TopoReadSettings s;
    s.first_line = 1;
    const TopoReading r = read_locations_text("A 0 100\nB 10\nC 20\n", s, "topo.dat");
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_EQ(r.notes[0],
              "2 record(s) of topo.dat had too few values for the station (column 2) and the "
              "elevation (column 3) and were skipped");

    const TopoReading missing = read_locations_file(testenv::temp_dir() + "/no_such.dat", s);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith("An error occurred while reading the location file : "));
    EXPECT_TRUE(missing.message.contains("no_such.dat"));
}

TEST(TopoMask, SplineThroughTheTopographyReproducesACubicAndIsLevelBeyondIt) {
    // Elevations on a cubic, listed with decreasing stations at uneven
    // spacing: reversed before the fit. A not-a-knot cubic spline holds a
    // cubic exactly between the points; tolerance 1e-9 of the elevations'
    // size (about 100). Beyond the first and the last point the ground is
    // level at that point's elevation, however far the mesh reaches.
    auto z = [](double x) { return 100 + 0.2 * x - 0.002 * x * x + 4e-6 * x * x * x; };
    QByteArray text = "Stn Elev\n";
    for (double x : {300.0, 260.0, 200.0, 150.0, 90.0, 40.0, 0.0})
        text +=
            "P " + QByteArray::number(x, 'g', 17) + " " + QByteArray::number(z(x), 'g', 17) + "\n";
    TopoReadSettings s;
    s.station_column = 2;
    s.elevation_column = 3;
    const TopoReading reading = read_locations_text(text, s, "cubic.dat");
    ASSERT_EQ(reading.points.size(), 7u);
    EXPECT_EQ(reading.xmin, 0.0);
    EXPECT_EQ(reading.xmax, 300.0);
    EXPECT_DOUBLE_EQ(reading.zmax, z(40));  // the highest of the points

    TopoSpline spline;
    QString error;
    ASSERT_TRUE(fit_topo_spline(reading, spline, error)) << error.toStdString();
    EXPECT_EQ(spline.x.front(), 0.0);
    EXPECT_EQ(spline.x.back(), 300.0);
    EXPECT_EQ(spline.top, reading.zmax);
    const struct {
        double position;
        double elevation;
    } cases[] = {
        {0, z(0)},       {37.5, z(37.5)}, {123, z(123)}, {299.9, z(299.9)},
        {300, z(300)},   {-0.5, z(0)},    {-50, z(0)},   {-4e5, z(0)},
        {300.5, z(300)}, {400, z(300)},   {4e5, z(300)},
    };
    std::vector<double> positions;
    for (const auto& c : cases) positions.push_back(c.position);
    std::vector<double> depths;
    ASSERT_TRUE(ground_depths(spline, positions, depths, error)) << error.toStdString();
    for (std::size_t j = 0; j < positions.size(); ++j)
        EXPECT_NEAR(depths[j], reading.zmax - cases[j].elevation, 1e-7) << positions[j];

    // The sampled ground under a mesh with node lines every 20 m from -100 m
    // to 400 m follows the cubic between its samples too. Samples lie at most
    // 10 m / 16 apart and |z''| = |-0.004 + 2.4e-5 x| <= 0.004 over the
    // points, so a chord strays at most 0.625^2 / 8 * 0.004 = 2e-4 m.
    std::vector<double> nodes;
    for (double x = -100; x <= 400; x += 20) nodes.push_back(x);
    GroundSurface ground;
    ASSERT_TRUE(ground_surface(spline, nodes, ground, error)) << error.toStdString();
    for (double x = -100; x <= 400; x += 0.37)
        EXPECT_NEAR(ground.depth_at(x), reading.zmax - z(std::clamp(x, 0.0, 300.0)), 2e-4) << x;

    TopoReading none;
    EXPECT_FALSE(fit_topo_spline(none, spline, error));
    EXPECT_FALSE(ground_surface(TopoSpline{}, nodes, ground, error));
}

TEST(TopoMask, NodeRuleWhereTheGroundCutsAndWholeSidesElsewhere) {
    // The example mesh: columns 10 m wide, node depths 0, 10, 25, 45. The
    // ground is given at the node lines and runs straight between them.
    // Expected sets worked by hand: where the ground cuts a triangle, node
    // line j with the ground at d masks rows 1 to k - 1 of its two columns
    // and the top and facing triangles of row k (k: node depths above d);
    // a triangle wholly above the ground is masked, one wholly below it
    // never. Example: node 5 at 30 between nodes at 0 gives k = 3, but in
    // column 4 (30 m to 40 m) the ground runs from 0 to 30 and stays above
    // the upper edges of the left triangle of row 2 (10 m at 30 m, 17.5 m at
    // 35 m, where the ground is 15 m deep): that triangle stays ground.
    const f::MeshFile mesh = example_mesh();
    const std::vector<double> top(9, 0.0);
    auto at_node = [&](int node, double depth) {
        std::vector<double> d = top;
        d[static_cast<std::size_t>(node - 1)] = depth;
        return d;
    };
    auto triangles = [](int row, int column, std::initializer_list<int> list) {
        std::set<Triangle> out;
        for (int t : list) out.insert({row, column, t});
        return out;
    };
    auto rows_of_all_columns = [](std::initializer_list<int> rows) {
        std::set<Triangle> out;
        for (int column = 1; column <= 8; ++column)
            for (int row : rows) out = out + whole_cells({{row, column}});
        return out;
    };
    const struct {
        const char* name;
        std::vector<double> ground;  // depth at node lines 1 to 9
        int style;
        std::set<Triangle> masked;
    } cases[] = {
        {"a deep node line between two at the top", at_node(5, 30), kTriangularMask,
         whole_cells({{1, 4}, {1, 5}}) + triangles(2, 4, {1, 3, 4}) + triangles(2, 5, {1, 2, 3}) +
             triangles(3, 4, {1, 4}) + triangles(3, 5, {1, 2})},
        {"the same, rectangular: cut cells follow the rule", at_node(5, 30), kRectangularMask,
         whole_cells({{1, 4}, {1, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}})},
        {"ground at the top", top, kTriangularMask, {}},
        {"ground just below the top: k = 1", at_node(5, 0.5), kTriangularMask,
         triangles(1, 4, {1, 4}) + triangles(1, 5, {1, 2})},
        {"ground on a node depth at one node line: k counts depths strictly above", at_node(5, 10),
         kTriangularMask, triangles(1, 4, {1, 4}) + triangles(1, 5, {1, 2})},
        {"level ground on a node depth: the row above it is wholly above",
         std::vector<double>(9, 25.0), kTriangularMask, rows_of_all_columns({1, 2})},
        {"level ground just above a node depth: the bottom triangles stay",
         std::vector<double>(9, 24.99), kTriangularMask,
         rows_of_all_columns({1}) +
             [] {
                 std::set<Triangle> out;
                 for (int column = 1; column <= 8; ++column)
                     out.insert({{2, column, 1}, {2, column, 2}, {2, column, 4}});
                 return out;
             }()},
        {"ground below the deepest node", at_node(5, 50), kTriangularMask,
         whole_cells({{1, 4}, {1, 5}, {2, 4}, {2, 5}}) + triangles(3, 4, {1, 3, 4}) +
             triangles(3, 5, {1, 2, 3})},
        {"node 1 touches column 1 only", at_node(1, 30), kTriangularMask,
         whole_cells({{1, 1}}) + triangles(2, 1, {1, 2, 3}) + triangles(3, 1, {1, 2})},
        {"the last node touches the last column only", at_node(9, 30), kTriangularMask,
         whole_cells({{1, 8}}) + triangles(2, 8, {1, 3, 4}) + triangles(3, 8, {1, 4})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshCodeRows rows = mask_code_rows(mesh, ground_at_nodes(c.ground), c.style);
        EXPECT_EQ(masked_triangles(rows), c.masked);
        // The mesh itself keeps its codes.
        EXPECT_TRUE(masked_triangles(mesh.code_rows).empty());
    }
    // The view of one triangle's rows: the left triangles of the first case.
    EXPECT_EQ(triangle_rows_text(
                  mask_code_rows(mesh, ground_at_nodes(at_node(5, 30)), kTriangularMask), 2),
              "???00???\r\n????0???\r\n????0???\r\n");
}

TEST(TopoMask, GroundDippingBetweenTwoNodeLinesLeavesTheTopTriangleInTheAir) {
    // The example mesh (10 m columns, node depths 0, 10, 25, 45) under three
    // topography points closer together than a column: 100 at 30 m and 40 m
    // (node lines 4 and 5), 92 in the middle of column 4. The top of the mesh
    // is 100, so the ground lies at the top at every node line and the node
    // lines mask nothing. Through three points the spline is the parabola:
    // the ground lies 8 (1 - ((x - 35) / 5)^2) deep in column 4, that is
    // 8 t (2 - t) at a share t of the way from a node line to the middle,
    // never shallower than 8 t. By hand, in row 1 of column 4:
    // - the top triangle's lower edges run 5 t deep: the ground lies below
    //   them everywhere but at the corners, so the triangle is in the air;
    // - the left and right triangles reach from 0 to 10 m at the node line,
    //   where the ground is 0, and from 5 m at the middle, where it is 8: cut;
    // - the bottom triangle's upper edges run from 10 m to 5 m at the middle,
    //   where the ground is 8 deep: cut.
    // Rows 2 and 3 lie wholly below the 8 m deepest ground. Cell by cell, the
    // ground cuts row 1 of column 4 and the node lines mask nothing.
    const f::MeshFile mesh = example_mesh();
    TopoReadSettings s;
    const TopoReading reading =
        read_locations_text("Station Elevation\nA 30 100\nB 35 92\nC 40 100\n", s, "dip.dat");
    ASSERT_EQ(reading.points.size(), 3u);
    TopoSpline spline;
    GroundSurface ground;
    QString error;
    ASSERT_TRUE(fit_topo_spline(reading, spline, error)) << error.toStdString();
    ASSERT_TRUE(ground_surface(spline, mesh.node_positions, ground, error)) << error.toStdString();
    EXPECT_NEAR(ground.depth_at(35), 8.0, 1e-9);

    EXPECT_EQ(masked_triangles(mask_code_rows(mesh, ground, kTriangularMask)),
              (std::set<Triangle>{{1, 4, 1}}));
    EXPECT_EQ(masked_triangles(mask_code_rows(mesh, ground, kRectangularMask)),
              std::set<Triangle>{});
}

TEST(TopoMask, SteepSlopeAcrossOneCell) {
    // Four 10 m columns (node lines at 0 to 40 m) and six rows of 10 m. The
    // topography falls straight from 100 at 10 m to 50 at 20 m (two points:
    // the spline is that line) and is level beyond: the ground is 0 deep up
    // to 10 m, 50 deep from 20 m on, 5 m deeper each metre between.
    // By hand, column 2 (10 m to 20 m): node line 3 masks rows 1 to 4 whole,
    // but the left triangles of rows 3 and 4 lie below the ground (their
    // upper edges run from 20 and 30 m deep at 10 m to 25 and 35 m at 15 m;
    // the ground there is 0 and 25 m deep). Columns 3 and 4: the ground lies
    // on node depth 50, so row 5 lies wholly above it, bottom triangles too.
    std::vector<double> widths(4, 10.0), heights(6, 10.0);
    f::MeshFile mesh;
    f::Report report;
    ASSERT_TRUE(
        f::parse_mesh_file(f::format_mesh_file(true, widths, heights, {}), "mesh", mesh, report))
        << report.text();
    mesh.node_positions = {0, 10, 20, 30, 40};
    TopoReadSettings s;
    const TopoReading reading =
        read_locations_text("Station Elevation\nA 10 100\nB 20 50\n", s, "slope.dat");
    ASSERT_EQ(reading.points.size(), 2u);
    TopoSpline spline;
    GroundSurface ground;
    QString error;
    ASSERT_TRUE(fit_topo_spline(reading, spline, error)) << error.toStdString();
    ASSERT_TRUE(ground_surface(spline, mesh.node_positions, ground, error)) << error.toStdString();

    auto triangles = [](int row, int column, std::initializer_list<int> list) {
        std::set<Triangle> out;
        for (int t : list) out.insert({row, column, t});
        return out;
    };
    std::set<Triangle> expected = whole_cells({{1, 2}, {2, 2}}) + triangles(3, 2, {1, 3, 4}) +
                                  triangles(4, 2, {1, 3, 4}) + triangles(5, 2, {1, 4});
    for (int column : {3, 4})
        for (int row = 1; row <= 5; ++row) expected = expected + whole_cells({{row, column}});
    EXPECT_EQ(masked_triangles(mask_code_rows(mesh, ground, kTriangularMask)), expected);
    // Cell by cell, every cell the ground cuts follows the node lines.
    std::set<Triangle> cells;
    for (int column : {2, 3, 4})
        for (int row = 1; row <= 5; ++row) cells = cells + whole_cells({{row, column}});
    EXPECT_EQ(masked_triangles(mask_code_rows(mesh, ground, kRectangularMask)), cells);
}

TEST(TopoMask, PaddingIsMaskedNoDeeperThanTheCoreBesideIt) {
    // A mesh as the set-up builds one: 25 core columns of 20 m under six
    // stations 100 m apart, ten padding columns on each side growing to
    // some 40 km, rows from 5 m growing to the bottom at about 380 km. The
    // ground falls a gentle 43 m from the first station to the last.
    std::vector<double> padding;
    for (double w = 50; padding.size() < 10; w *= 1.8) padding.push_back(w);
    std::vector<double> widths(padding.rbegin(), padding.rend());
    widths.insert(widths.end(), 25, 20.0);
    widths.insert(widths.end(), padding.begin(), padding.end());
    std::vector<double> heights;
    double depth = 0;
    for (double h = 5; depth < 380000; h *= 1.25) {
        heights.push_back(h);
        depth += h;
    }
    f::MeshFile mesh;
    f::Report report;
    ASSERT_TRUE(
        f::parse_mesh_file(f::format_mesh_file(true, widths, heights, {}), "mesh", mesh, report))
        << report.text();
    // Node positions: the core from 0 to 500 m, the padding outwards.
    std::vector<double> positions;
    for (int i = 0; i <= 25; ++i) positions.push_back(20.0 * i);
    double left = 0, right = 500;
    for (double w : padding) {
        positions.insert(positions.begin(), left -= w);
        positions.push_back(right += w);
    }

    TopoReadSettings s;
    const TopoReading reading = read_locations_text(
        "Station Elevation\nS1 0 1210\nS2 100 1204\nS3 200 1195\nS4 300 1186\n"
        "S5 400 1175\nS6 500 1167\n",
        s, "slope.dat");
    ASSERT_EQ(reading.points.size(), 6u);
    TopoSpline spline;
    GroundSurface ground;
    QString error;
    mesh.node_positions = positions;
    ASSERT_TRUE(fit_topo_spline(reading, spline, error)) << error.toStdString();
    ASSERT_TRUE(ground_surface(spline, positions, ground, error)) << error.toStdString();

    for (const int style : {kTriangularMask, kRectangularMask}) {
        SCOPED_TRACE(style);
        const MeshCodeRows rows = mask_code_rows(mesh, ground, style);
        // The deepest row of each column with a fixed triangle (0: none).
        std::vector<int> deepest(static_cast<std::size_t>(mesh.columns()) + 1, 0);
        for (const auto& [row, column, triangle] : masked_triangles(rows))
            deepest[static_cast<std::size_t>(column)] =
                std::max(deepest[static_cast<std::size_t>(column)], row);
        const int first_core = 11, last_core = 35;
        ASSERT_EQ(positions[first_core - 1], 0.0);
        ASSERT_EQ(positions[last_core], 500.0);
        // The last station lies 43 m below the first: the ground crosses
        // row 6 (41 m to 56 m) there.
        EXPECT_EQ(deepest[last_core], 6);
        for (int column = 1; column < first_core; ++column)
            EXPECT_LE(deepest[static_cast<std::size_t>(column)], deepest[first_core]) << column;
        for (int column = last_core + 1; column <= mesh.columns(); ++column)
            EXPECT_LE(deepest[static_cast<std::size_t>(column)], deepest[last_core]) << column;
    }
}

TEST(TopoMask, MaskedMeshReadsBackWithItsModel) {
    const QString dir = example_model_folder("masked_example");
    MaskModel model;
    QString message;
    ASSERT_TRUE(read_mask_model(dir + "/model", model, message)) << message.toStdString();
    EXPECT_EQ(QFileInfo(model.mesh_path).fileName(), "mesh");
    EXPECT_EQ(model.model.block_count(), 15);
    EXPECT_EQ(model.model.free_parameter_count, 15);

    // Ground 30 below the top at node lines 4 to 6 (30 m to 50 m), at the
    // top elsewhere, straight between. Rows 1 and 2 (0 m to 25 m) of
    // columns 4 and 5 lie wholly above it: the block of those columns in
    // layers 1 and 2 is fixed; every other block keeps a free triangle.
    const std::vector<double> depths{0, 0, 0, 30, 30, 30, 0, 0, 0};
    ASSERT_EQ(model.mesh.node_positions, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
    const MeshCodeRows rows = mask_code_rows(model.mesh, ground_at_nodes(depths), kTriangularMask);
    const int free_blocks = free_block_count(model.model, rows);
    EXPECT_EQ(free_blocks, 13);

    // Written beside the model, read back through a model that names it.
    const QString masked = dir + "/mesh_topo_mask.msh";
    EXPECT_EQ(masked_mesh_target_problem(model, masked), QString());
    ASSERT_TRUE(write_masked_mesh(masked, model.mesh, rows, message)) << message.toStdString();
    QByteArray model_text = file_bytes(dir + "/model");
    model_text.replace("MESH FILE:        MESH", "MESH FILE:        mesh_topo_mask.msh");
    write_file(dir + "/masked_model", model_text);
    MaskModel back;
    ASSERT_TRUE(read_mask_model(dir + "/masked_model", back, message)) << message.toStdString();
    EXPECT_EQ(back.mesh.code_rows, rows);
    EXPECT_EQ(back.mesh.column_widths, model.mesh.column_widths);
    EXPECT_EQ(back.mesh.row_heights, model.mesh.row_heights);
    EXPECT_EQ(back.model.free_parameter_count, free_blocks);
    for (const f::ModelBlock& b : back.model.blocks) {
        const bool whole_masked = (b.layer <= 2 && b.extents[1] == 4 && b.extents[3] == 6);
        EXPECT_EQ(b.parameter == 0, whole_masked) << "block " << b.number;
    }
    // The first model still reads its own, unmasked mesh.
    ASSERT_TRUE(read_mask_model(dir + "/model", back, message));
    EXPECT_EQ(back.model.free_parameter_count, 15);
}

TEST(TopoMask, MaskedMeshKeepsTheFixedResistivities) {
    // A mesh of four 10 m columns and rows of 10 m and 15 m listing two fixed
    // resistivities, 10 and 2500 ohm-m, that codes "1" and "2" stand for.
    // Level ground 10 m deep: row 1 lies wholly above it and is fixed at "0"
    // whole; row 2 keeps its codes, and the written mesh keeps both values.
    const QString dir = fresh_folder("fixed_resistivities");
    write_file(dir + "/mesh",
               "hand-made mesh\r\n 0 5 3 2 0 2\r\n 10 2500\r\n 10 10 10 10\r\n 10 15\r\n 0\r\n"
               "1???\r\n1???\r\n?1??\r\n???1\r\n"
               "??21\r\n2???\r\n?2?1\r\n1??2\r\n");
    write_file(dir + "/model",
               "FORMAT:           OCCAM2MTMOD_1.0\r\nMODEL NAME:       fixed\r\n"
               "DESCRIPTION:      SIMPLE INVERSION\r\nMESH FILE:        MESH\r\n"
               "MESH TYPE:        PW2D\r\nSTATICS FILE:     none\r\nPREJUDICE FILE:   none\r\n"
               "BINDING OFFSET:   10.0\r\nNUM LAYERS:       2\r\n"
               "     1     2\r\n     1     3\r\n     1     2\r\n     1     3\r\n"
               "NO. EXCEPTIONS:   0\r\n");
    MaskModel model;
    QString message;
    ASSERT_TRUE(read_mask_model(dir + "/model", model, message)) << message.toStdString();
    ASSERT_EQ(model.mesh.fixed_resistivities, (std::vector<double>{10, 2500}));
    const MeshCodeRows rows =
        mask_code_rows(model.mesh, ground_at_nodes({10, 10, 10, 10, 10}), kTriangularMask);
    ASSERT_TRUE(write_masked_mesh(dir + "/mesh_topo_mask.msh", model.mesh, rows, message))
        << message.toStdString();

    const QByteArray written = file_bytes(dir + "/mesh_topo_mask.msh");
    EXPECT_EQ(written.split('\n').value(1), "     0     5     3     2     0     2\r");
    f::MeshFile back;
    f::Report report;
    ASSERT_TRUE(f::parse_mesh_file(written.toStdString(), "mesh_topo_mask.msh", back, report))
        << report.text();
    EXPECT_EQ(back.fixed_resistivities, (std::vector<double>{10, 2500}));
    EXPECT_EQ(back.column_widths, (std::vector<double>{10, 10, 10, 10}));
    EXPECT_EQ(back.row_heights, (std::vector<double>{10, 15}));
    const MeshCodeRows expected{{"0000", "0000", "0000", "0000"}, {"??21", "2???", "?2?1", "1??2"}};
    EXPECT_EQ(back.code_rows, expected);
}

TEST(TopoMask, WhereTheMaskedMeshMayGo) {
    const QString dir = example_model_folder("targets");
    MaskModel model;
    QString message;
    ASSERT_TRUE(read_mask_model(dir + "/model", model, message)) << message.toStdString();
    const QString other = fresh_folder("targets_elsewhere");
    write_file(dir + "/notes.txt", "not a mesh\r\n");
    write_file(dir + "/old_mask.msh", file_bytes(dir + "/mesh"));
    QDir().mkpath(dir + "/folder.msh");
    const struct {
        QString path;
        const char* problem;  // empty: allowed
    } cases[] = {
        {dir + "/mesh_topo_mask.msh", ""},
        {dir + "/old_mask.msh", ""},  // an earlier mask: may be replaced
        {other + "/mesh_topo_mask.msh", "is written into the folder of its model"},
        {dir + "/../mesh_topo_mask.msh", "is written into the folder of its model"},
        {dir + "/model", "is the model file of the model being masked"},
        {dir + "/mesh", "is the mesh file of the model being masked"},
        {dir + "/notes.txt", "is not an Occam mesh file and is not replaced"},
        {dir + "/folder.msh", "is a folder"},
    };
    for (const auto& c : cases) {
        const QString problem = masked_mesh_target_problem(model, c.path);
        if (QString(c.problem).isEmpty())
            EXPECT_EQ(problem, QString()) << c.path.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem))
                << c.path.toStdString() << ": " << problem.toStdString();
    }
}

TEST(TopoMask, RealRunMaskedAndStillReadable) {
    // The real run, read while the module state holds sites of an earlier
    // results launch that would share a node on this mesh: the mask reads
    // its own copy and places no sites.
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "real_mask");
    occam::reset_occam_state();
    occam::occam_sites.site_count = 2;
    occam::occam_sites.site_offsets = {1000.0f, 1000.5f};
    occam::occam_sites.site_names = {"a", "b"};
    occam::occam_sites.site_nodes = {0, 0};

    MaskModel model;
    QString message;
    ASSERT_TRUE(read_mask_model(dir + "/Occam2DModel", model, message)) << message.toStdString();
    EXPECT_EQ(model.model.free_parameter_count, 3752);
    EXPECT_EQ(occam::occam_mesh.nodes_across, 0);  // the module state is untouched
    EXPECT_EQ(occam::occam_model.block_count(), 0);
    occam::reset_occam_state();

    // A hill: the ground 60 m below the top at the ends of the line, at the
    // top in its middle.
    const double x0 = model.mesh.node_positions.front(), x1 = model.mesh.node_positions.back();
    QByteArray topo = "Station Elevation\r\n";
    for (int k = 0; k <= 40; ++k) {
        const double x = x0 + (x1 - x0) * k / 40.0;
        const double t = (x - (x0 + x1) / 2) / ((x1 - x0) / 2);
        topo += "P," + QByteArray::number(x, 'f', 3) + "," +
                QByteArray::number(60 * (1 - t * t), 'f', 3) + "\r\n";
    }
    TopoReadSettings s;
    const TopoReading reading = read_locations_text(topo, s, "hill.csv");
    ASSERT_EQ(reading.points.size(), 41u);
    TopoSpline spline;
    GroundSurface ground;
    ASSERT_TRUE(fit_topo_spline(reading, spline, message));
    ASSERT_TRUE(ground_surface(spline, model.mesh.node_positions, ground, message));
    const MeshCodeRows rows = mask_code_rows(model.mesh, ground, kTriangularMask);
    const int free_blocks = free_block_count(model.model, rows);
    EXPECT_LT(free_blocks, 3752);
    EXPECT_GT(free_blocks, 3000);

    ASSERT_TRUE(write_masked_mesh(dir + "/mesh_topo_mask.msh", model.mesh, rows, message));
    QByteArray model_text = file_bytes(dir + "/Occam2DModel");
    ASSERT_TRUE(model_text.contains("Occam2DMesh"));
    model_text.replace("Occam2DMesh", "mesh_topo_mask.msh");
    write_file(dir + "/MaskedModel", model_text);
    MaskModel back;
    ASSERT_TRUE(read_mask_model(dir + "/MaskedModel", back, message)) << message.toStdString();
    EXPECT_EQ(back.model.free_parameter_count, free_blocks);
    EXPECT_EQ(back.mesh.code_rows, rows);
    // The same through the program's model-and-mesh reader of the results.
    int status = -1;
    occam::read_occam_model_and_mesh(dir + "/MaskedModel", status, message);
    EXPECT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(occam::occam_parameter_count, free_blocks);
    occam::reset_occam_state();

    // The run itself opens as before and its last iteration still fits its
    // model.
    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok)
        << QStringList(opening.messages.begin(), opening.messages.end()).join("\n").toStdString();
    EXPECT_EQ(opening.run.model.free_parameter_count, 3752);
    EXPECT_TRUE(read_iteration_values(opening.run, "ITER17.iter").ok);
}
