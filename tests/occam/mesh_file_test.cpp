// The mesh file: the writer's layout and number patterns, and reading it.
#include "occam/formats/mesh_file.h"

#include <gtest/gtest.h>

#include "text_lines.h"

using namespace occam::formats;

// Formats meshes from column widths, row heights and triangle codes, checks the lines produced,
// and parses such text back. Node counts are one more than the columns or rows, and each mesh row
// has four code strings with one character per column; the size line, the spacing lines and the
// code block all depend on these two rules. Other tests feed the parser free-format text and texts
// that break off at successive stages, to check what is skipped and which error is reported.
TEST(MeshFile, HeaderAndSpacingLinesOf44By30) {
    const std::vector<double> widths(44, 10.0), heights(30, 5.0);
    const std::string text = format_mesh_file(true, widths, heights, {});
    // The line lengths checked below leave out the line ends, so the CR LF pair is looked for in
    // the raw text.
    ASSERT_NE(text.find("\r\n"), std::string::npos);
    const auto lines = lines_of(text);
    EXPECT_EQ(lines[0], " MESH FILE FROM Pelorin");
    // 44 columns have 45 node lines and 30 rows have 31.
    EXPECT_EQ(lines[1], "     0    45    31     0     0     2");
    // Widths: seven lines of six fields (84 characters), one of two.
    for (int i = 2; i < 9; ++i) EXPECT_EQ(lines[i].size(), 84u) << i;
    EXPECT_EQ(lines[9].size(), 28u);
    EXPECT_EQ(lines[2].substr(0, 14), "     10.000000");
    // Heights: five lines of six.
    EXPECT_EQ(lines[14].size(), 84u);
    EXPECT_EQ(lines[15], "     0");
    // Sixteen lines come first: title, sizes, eight of widths, five of heights and the zero. Then
    // four code lines for each of the 30 rows make 136 in all.
    ASSERT_EQ(lines.size(), 16u + 4 * 30);
    EXPECT_EQ(lines[16], std::string(44, '?'));
}

TEST(MeshFile, SpacingPatternsBySize) {
    struct Case {
        double v;
        const char* width;
        const char* height;
    };
    // Decimals drop at powers of ten, and sooner for widths than for heights. A width has four at
    // 999, two at 1000 and none from 10000 on; a height still has four at 10000 and loses its last
    // only at 1e8.
    const Case cases[] = {
        {99.5, "99.500000", "99.500000"}, {100, "100.0000", "100.00000"},
        {999, "999.0000", "999.00000"},   {1000, "1000.00", "1000.0000"},
        {10000, "10000", "10000.0000"},   {99999, "99999", "99999.0000"},
        {100000, "100000", "100000.000"}, {1e6, "1000000", "1000000.00"},
        {1e7, "10000000", "10000000.0"},  {1e8, "100000000", "100000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_column_width(c.v), pad_to_width(c.width, 14)) << c.v;
        EXPECT_EQ(format_row_height(c.v), pad_to_width(c.height, 14)) << c.v;
    }
}

TEST(MeshFile, LongCodeRowsAreWrittenInPiecesAndReadAsOneRow) {
    // One column more than the 1000 characters a code line holds, so each code row is split into
    // 1000 + 1. The widths take 167 lines: 166 of six and one of five.
    const std::vector<double> widths(1001, 1.0), heights(1, 1.0);
    std::vector<std::array<std::string, 4>> codes(1);
    for (auto& row : codes[0]) row = std::string(1000, '?') + "A";
    const std::string text = format_mesh_file(false, widths, heights, codes);
    const auto lines = lines_of(text);
    // Header, title, 167 width lines, 1 height line, the zero line, 8 code lines.
    EXPECT_EQ(lines[lines.size() - 2].size(), 1000u);
    EXPECT_EQ(lines.back(), "A");

    MeshFile mesh;
    Report report;
    ASSERT_TRUE(parse_mesh_file(text, "mesh", mesh, report)) << report.text();
    EXPECT_EQ(mesh.nodes_across, 1002);
    EXPECT_EQ(mesh.code_rows[0][3].size(), 1001u);
    // Entries 999 and 1000 lie on either side of the split, so a piece lost or joined out of order
    // would show here.
    EXPECT_EQ(mesh.codes[0][3][999], free_triangle_code);
    EXPECT_EQ(mesh.codes[0][3][1000], 10);
}

TEST(MeshFile, WrittenMeshReadsBack) {
    const std::vector<double> widths{1500.0, 20.0, 20.0}, heights{5.0, 12.5};
    std::vector<std::array<std::string, 4>> codes(2);
    // The outer index is the mesh row, the inner one the triangle, and the character position the
    // column.
    codes[0] = {"??0", "?A?", "???", "9??"};
    codes[1] = {"???", "???", "???", "???"};
    MeshFile mesh;
    Report report;
    ASSERT_TRUE(
        parse_mesh_file(format_mesh_file(false, widths, heights, codes), "mesh", mesh, report))
        << report.text();
    EXPECT_EQ(mesh.nodes_across, 4);
    EXPECT_EQ(mesh.nodes_down, 3);
    EXPECT_EQ(mesh.column_widths, widths);
    EXPECT_EQ(mesh.row_heights, heights);
    EXPECT_DOUBLE_EQ(mesh.smallest_column_width, 20.0);
    EXPECT_DOUBLE_EQ(mesh.smallest_row_height, 5.0);
    EXPECT_EQ(mesh.code_rows[0][1], "?A?");
    // "?", "?", "0" and "A" decode to -99, -99, 0 and 10.
    EXPECT_EQ(mesh.codes[0][0], (std::vector<short>{-99, -99, 0}));
    EXPECT_EQ(mesh.codes[0][1][1], 10);
    EXPECT_EQ(mesh.codes[0][3][0], 9);
    // Running sums of the heights from zero: 5, then 5 + 12.5 = 17.5, one entry more than there
    // are rows.
    EXPECT_EQ(mesh.node_depths, (std::vector<double>{0.0, 5.0, 17.5}));
}

TEST(MeshFile, FixedResistivitiesAreCountedAndListedAfterTheSizeLine) {
    // Seven values: counted in the size line, then listed where the reader
    // takes them, six 14-character fields a line, each the shortest text of
    // the value (written by hand here), so that they read back unchanged.
    const std::vector<double> fixed{10, 0.25, 1e-5, 1234567.5, 100, 3, 7};
    const std::vector<double> widths{10, 10}, heights{5};
    std::vector<std::array<std::string, 4>> codes(1);
    codes[0] = {"12", "?0", "7?", "??"};
    const std::string text = format_mesh_file(false, widths, heights, codes, fixed);
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[1], "     0     3     2     7     0     2");
    // The blanks and digits of each field add up to 14, for example 5 + 9 for "1234567.5".
    EXPECT_EQ(lines[2], std::string(12, ' ') + "10" + std::string(10, ' ') + "0.25" +
                            std::string(9, ' ') + "1e-05" + std::string(5, ' ') + "1234567.5" +
                            std::string(11, ' ') + "100" + std::string(13, ' ') + "3");
    EXPECT_EQ(lines[3], std::string(13, ' ') + "7");
    EXPECT_EQ(lines[4], "     10.000000     10.000000");

    MeshFile mesh;
    Report report;
    ASSERT_TRUE(parse_mesh_file(text, "mesh", mesh, report)) << report.text();
    EXPECT_EQ(mesh.fixed_resistivities, fixed);
    EXPECT_EQ(mesh.column_widths, widths);
    EXPECT_EQ(mesh.code_rows, codes);
}

TEST(MeshFile, FreeFormatAndSingleColumn) {
    // One column (two node lines across), fixed values and frequencies to
    // pass over, a count line with three numbers to skip, codes split over
    // lines.
    const char* text =
        "title\n"
        " 0, 2, 3, 2, 1, 2\n"
        "100 200\n"
        "10\n"
        "7.5\n"
        "2 4\n"
        "NO. OF EXCEPTIONS: 3\n"
        "1 2\n3\n"
        "?\n0\n1\n2\n"
        "?\n?\n?\n?\n";
    // The size line, here with commas, decides how much is read: 2 node lines across give one
    // width (7.5), 3 down give two heights (2 and 4), then 2 fixed values and 1 frequency, the 10.
    // Unless the three numbers after the exceptions line were passed over, they would be taken for
    // codes.
    MeshFile mesh;
    Report report;
    ASSERT_TRUE(parse_mesh_file(text, "mesh", mesh, report)) << report.text();
    EXPECT_EQ(mesh.fixed_resistivities, (std::vector<double>{100, 200}));
    EXPECT_EQ(mesh.column_widths, (std::vector<double>{7.5}));
    EXPECT_EQ(mesh.row_heights, (std::vector<double>{2, 4}));
    EXPECT_EQ(mesh.code_rows[0][2], "1");
    EXPECT_EQ(mesh.codes[1][3][0], free_triangle_code);
}

TEST(MeshFile, FaultsAreReported) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Nodes of 3 by 2 call for two widths, one height and four code rows of two characters. Most
    // texts stop one stage later than the one before, so each reaches its own message.
    const Case cases[] = {
        {"t\r\n1 3 2 0 0 2\r\n", "The specified mesh type is not supported"},
        {"t\r\n0 3 2 1 0 2\r\n", "There was an error reading the fixed resistivities"},
        {"t\r\n0 3 2 0 2 2\r\n1.0\r\n", "There was an error reading the frequencies"},
        {"t\r\n0 3 2 0 0 2\r\n1.0\r\n", "There was an error reading the node widths"},
        {"t\r\n0 3 2 0 0 2\r\n1 1\r\n", "There was an error reading the node heights"},
        {"t\r\n0 3 2 0 0 2\r\n1 1\r\n1\r\n3\r\n1 2\r\n",
         "The specified mesh file is not correctly defined"},
        {"t\r\n0 3 2 0 0 2\r\n1 1\r\n1\r\n0\r\n??\r\n??\r\n??\r\n",
         nullptr},  // ends inside the codes
        {"t\r\n0 3 2 0 0 2\r\n1 1\r\n1\r\n0\r\n??\r\n?a\r\n??\r\n??\r\n", nullptr},  // not a code
        {"", nullptr},
    };
    for (const auto& c : cases) {
        MeshFile mesh;
        Report report;
        EXPECT_FALSE(parse_mesh_file(c.text, "mesh", mesh, report)) << c.text;
        EXPECT_FALSE(report.message.empty());
        if (c.message) {
            EXPECT_EQ(report.message, c.message) << c.text;
        }
        EXPECT_EQ(report.file, "mesh");
        // Holds for the empty text too, where no line could be read.
        EXPECT_GT(report.line, 0) << c.text;
    }
}
