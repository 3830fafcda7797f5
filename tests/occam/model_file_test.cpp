// The model file: the writer with its block merging, reading it, and the
// block geometry built from a model and its mesh.
#include "occam/formats/model_file.h"

#include <gtest/gtest.h>

#include "text_lines.h"

using namespace occam::formats;

namespace {

// Four columns (10, 2, 2, 10) and two rows (1, 3); two fixed values.
// Row 1: column 1 fixed, columns 2 and 3 fixed but for one "?", column 4
// free. Row 2 free.
const char* small_mesh =
    "small mesh\r\n"
    "     0     5     3     2     0     2\r\n"
    "100 200\r\n"
    "10 2 2 10\r\n"
    "1 3\r\n"
    "     0\r\n"
    "0?1?\r\n011?\r\n011?\r\n011?\r\n"
    "????\r\n????\r\n????\r\n????\r\n";

std::string small_model(const char* layers) {
    return std::string(
               "FORMAT:           OCCAM2MTMOD_1.0\r\n"
               "MODEL NAME:       small\r\n"
               "DESCRIPTION:      SIMPLE INVERSION\r\n"
               "MESH FILE:        MESH\r\n"
               "MESH TYPE:        PW2D\r\n"
               "STATICS FILE:     none\r\n"
               "PREJUDICE FILE:   none\r\n"
               "BINDING OFFSET:   0.0\r\n"
               "NUM LAYERS:       2\r\n") +
           layers + "NO. EXCEPTIONS:   0\r\n";
}

struct Built {
    bool ok = false;
    MeshFile mesh;
    ModelGeometry g;
    Report report;
};

Built build(
    const std::vector<double>& sites,
    const char* layers = "     1     3\r\n     1     2     1\r\n     1     2\r\n     2     2\r\n") {
    Built b;
    ModelFile model;
    EXPECT_TRUE(parse_model_file(small_model(layers), "model", model, b.report)) << b.report.text();
    EXPECT_TRUE(parse_mesh_file(small_mesh, "mesh", b.mesh, b.report)) << b.report.text();
    b.ok = build_model_geometry(model, b.mesh, sites, "model", b.g, b.report);
    return b;
}

}  // namespace

TEST(ModelWriter, MergesPairsAgainstTheLayerThickness) {
    // Threshold 2, thickness 250: (50 + 50) x 2 = 200 < 250 merges, the new
    // 100 with the next 50 (300) does not, the last pair merges.
    long count = 0;
    const std::string text = format_model_file("Line 10", "mesh", {1000, 50, 50, 50, 50, 1000},
                                               {5, 2, 2, 2, 2, 5}, {250}, {3}, 125.0, 2.0, count);
    const std::string expected =
        "FORMAT:           OCCAM2MTMOD_1.0\r\n"
        "MODEL NAME:       Line 10\r\n"
        "DESCRIPTION:      SIMPLE INVERSION\r\n"
        "MESH FILE:        mesh\r\n"
        "MESH TYPE:        PW2D\r\n"
        "STATICS FILE:     none\r\n"
        "PREJUDICE FILE:   none\r\n"
        "BINDING OFFSET:   125.0\r\n"
        "NUM LAYERS:       1\r\n"
        "     3     4\r\n"
        "     5     4     4     5\r\n"
        "NO. EXCEPTIONS:   0\r\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(count, 4);
}

TEST(ModelWriter, NarrowLastInnerBlockJoinsItsNeighbour) {
    // Thickness 0 merges nothing by the threshold; 80 / 8 = 10 merges the 10
    // (equality merges); with three blocks left nothing more is merged.
    long count = 0;
    const auto lines = lines_of(format_model_file("m", "mesh", {1000, 80, 10, 1000}, {5, 4, 1, 5},
                                                  {0, 0}, {1, 1}, 0, 2.0, count));
    EXPECT_EQ(lines[9], "     1     3");
    EXPECT_EQ(lines[10], "     5     5     5");
    EXPECT_EQ(lines[12], "     5     5     5");
    EXPECT_EQ(count, 6);
}

TEST(ModelWriter, ParameterCountSumsTheLayers) {
    // Hand calculation, threshold 1: layer 1 (T 0) keeps 6 blocks; layer 2
    // (T 25) merges 10+10 (20 < 25), not 20+10, then 10+10: 4 blocks;
    // layer 3 (T 45) merges 20+20 (40 < 45): 3 blocks. 6 + 4 + 3 = 13.
    long count = 0;
    const auto lines =
        lines_of(format_model_file("m", "mesh", {100, 10, 10, 10, 10, 100}, {5, 2, 2, 2, 2, 5},
                                   {0, 25, 45}, {1, 1, 2}, 0, 1.0, count));
    EXPECT_EQ(count, 13);
    EXPECT_EQ(lines[12], "     5     4     4     5");
    EXPECT_EQ(lines[14], "     5     8     5");
}

TEST(ModelWriter, ThirtyBlocksTakeTwoLines) {
    std::vector<double> widths(30, 100.0);
    std::vector<int> columns(30, 2);
    long count = 0;
    const auto lines =
        lines_of(format_model_file("m", "mesh", widths, columns, {0}, {1}, 0, 2.0, count));
    EXPECT_EQ(lines[10].size(), 150u);
    EXPECT_EQ(lines[11].size(), 30u);
    EXPECT_EQ(count, 30);
}

TEST(ModelFile, WrittenModelReadsBack) {
    long count = 0;
    const std::string text =
        format_model_file("m", "Mesh 7.msh", {100, 10, 10, 10, 10, 100}, {5, 2, 2, 2, 2, 5},
                          {0, 25, 45}, {1, 1, 2}, -12.5, 1.0, count);
    ModelFile model;
    Report report;
    ASSERT_TRUE(parse_model_file(text, "inmodel", model, report)) << report.text();
    EXPECT_EQ(model.mesh_file, "Mesh 7.msh");  // the name given, letter for letter
    EXPECT_DOUBLE_EQ(model.binding_offset, -12.5);
    ASSERT_EQ(model.layers.size(), 3u);
    EXPECT_EQ(model.layers[2].rows, 2);
    EXPECT_EQ(model.layers[1].block_columns, (std::vector<int>{5, 4, 4, 5}));
}

TEST(ModelFile, LayerLineMayBeSplit) {
    ModelFile a, b;
    Report report;
    ASSERT_TRUE(parse_model_file(small_model("1 3\r\n1 2 1\r\n1 2\r\n2 2\r\n"), "m", a, report));
    ASSERT_TRUE(
        parse_model_file(small_model("1\r\n3\r\n1 2\r\n1\r\n1 2\r\n2 2\r\n"), "m", b, report))
        << report.text();
    EXPECT_EQ(a.layers[0].block_columns, b.layers[0].block_columns);
    EXPECT_EQ(a.layers[1].block_columns, b.layers[1].block_columns);
}

TEST(ModelFile, FaultsAreReported) {
    ModelFile m;
    Report report;
    EXPECT_FALSE(parse_model_file("FORMAT: OCCAMITER_1.0\r\n", "m", m, report));
    EXPECT_EQ(report.message, "The file does not have the correct format");
    std::string text = small_model("1 3\r\n1 2 1\r\n1 2\r\n2 2\r\n");
    std::string other_type = text;
    other_type.replace(other_type.find("PW2D"), 4, "FE2D");
    EXPECT_FALSE(parse_model_file(other_type, "m", m, report));
    EXPECT_EQ(report.message, "The specified mesh type is not supported");
    EXPECT_EQ(report.line, 5);
    // Ends inside the second layer's blocks.
    EXPECT_FALSE(parse_model_file(text.substr(0, text.find("2 2\r\n")), "m", m, report));
    EXPECT_NE(report.message.find("The specified mesh file is not correctly defined"),
              std::string::npos);
    // No exceptions line, and one that is not a number.
    EXPECT_FALSE(parse_model_file(text.substr(0, text.find("NO. EXC")), "m", m, report));
    std::string bad_exceptions = text;
    bad_exceptions.replace(bad_exceptions.find("   0\r\n", bad_exceptions.find("NO. EXC")), 6,
                           "   x\r\n");
    EXPECT_FALSE(parse_model_file(bad_exceptions, "m", m, report));
    EXPECT_EQ(report.line, 14);
}

TEST(ModelGeometry, FreeAndFixedBlocksAndTheirCodes) {
    const Built b = build({1.0});
    ASSERT_TRUE(b.ok) << b.report.text();
    const ModelGeometry& g = b.g;
    ASSERT_EQ(g.block_count(), 5);
    // Block 1 fixed; block 2 free by its one "?"; the rest free.
    EXPECT_EQ(g.parameter_numbers, (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(g.free_parameter_count, 4);
    // Two fixed values: parameter p has code p + 2.
    EXPECT_EQ(g.parameter_codes, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(b.mesh.codes[0][0], (std::vector<short>{0, 3, 1, 4}));  // only "?" takes the code
    EXPECT_EQ(b.mesh.codes[0][1], (std::vector<short>{0, 1, 1, 4}));
    EXPECT_EQ(b.mesh.codes[1][2], (std::vector<short>{5, 5, 6, 6}));
    EXPECT_EQ(g.blocks[1].extents, (std::array<int, 4>{1, 2, 2, 4}));
    EXPECT_EQ(g.blocks[4].extents, (std::array<int, 4>{2, 3, 3, 5}));
}

TEST(ModelGeometry, DisplaySizesNodePositionsAndEdges) {
    const Built b = build({1.0});
    ASSERT_TRUE(b.ok) << b.report.text();
    const ModelGeometry& g = b.g;
    // Outer blocks show their inner neighbour's width (block 2: 2 + 2);
    // the last layer's blocks the height of the block above.
    EXPECT_FLOAT_EQ(g.blocks[0].width, 4.0f);
    EXPECT_FLOAT_EQ(g.blocks[1].width, 4.0f);
    EXPECT_FLOAT_EQ(g.blocks[2].width, 4.0f);
    EXPECT_FLOAT_EQ(g.blocks[3].width, 12.0f);
    EXPECT_FLOAT_EQ(g.blocks[4].height, 1.0f);
    // Binding offset 0 less the left padding (10).
    EXPECT_EQ(b.mesh.node_positions, (std::vector<double>{-10, 0, 2, 4, 14}));
    EXPECT_EQ(b.mesh.edge_flags, (std::vector<int>{0, 1, 0, 1, 1}));
}

TEST(ModelGeometry, SiteNodes) {
    struct Case {
        double x;
        int node;
    };
    // Node lines at -10, 0, 2, 4, 14; lines 2, 4 and 5 are block edges.
    const Case cases[] = {
        {1.0, 3},  // halfway between lines 2 and 3: the right one
        {3.0, 3},  // halfway between 3 and 4, but 4 is an edge: the left one
        {0.5, 3},  // nearer to 2, an edge: the right one
        {1.9, 3},  // nearer to 3
        {9.5, 4},  // nearer to 5 (5.5 >= 4.5), an edge: the left one
    };
    for (const auto& c : cases) {
        const Built b = build({c.x});
        ASSERT_TRUE(b.ok) << b.report.text();
        EXPECT_EQ(b.g.site_nodes[0], c.node) << c.x;
    }
    const Built two = build({1.0, 9.5});
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.g.site_nodes, (std::vector<int>{3, 4}));
}

TEST(ModelGeometry, FaultsAreReported) {
    Built same = build({1.0, 3.0});
    EXPECT_FALSE(same.ok);
    EXPECT_EQ(same.report.message, "Two stations are located on the same node");

    Built outside = build({20.0});
    EXPECT_FALSE(outside.ok);
    EXPECT_NE(outside.report.message.find("outside the mesh"), std::string::npos);

    Built columns = build({1.0}, "1 3\r\n1 2 2\r\n1 2\r\n2 2\r\n");
    EXPECT_FALSE(columns.ok);
    EXPECT_NE(columns.report.message.find("span 5 columns"), std::string::npos);

    Built rows = build({1.0}, "1 3\r\n1 2 1\r\n2 2\r\n2 2\r\n");
    EXPECT_FALSE(rows.ok);
    EXPECT_NE(rows.report.message.find("span 3 rows"), std::string::npos);
}

TEST(ModelFile, HugeLayerCountInAShortFileFailsCleanly) {
    std::string text = small_model("1 3\r\n1 2 1\r\n1 2\r\n2 2\r\n");
    text.replace(text.find("NUM LAYERS:       2"), 19, "NUM LAYERS:       2000000000000");
    ModelFile m;
    Report report;
    EXPECT_FALSE(parse_model_file(text, "m", m, report));
    EXPECT_FALSE(report.message.empty());
    EXPECT_GT(report.line, 9);
}
