// Occam2D mesh file (mesh type "PW2D").
//
// C columns and R rows of cells, each cut by its diagonals into four
// triangles (1 top, 2 left, 3 bottom, 4 right) whose one-character codes are
// "?" (free) or a digit or capital letter (a fixed value: "0" to "9", "A" 10,
// "B" 11, ...). Sizes come from the file; there is no fixed limit.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "occam/formats/occam_text.h"

namespace occam::formats {

// The code value of a free triangle.
inline constexpr int free_triangle_code = -99;

struct MeshFile {
    int nodes_across = 0;               // NHN = C + 1
    int nodes_down = 0;                 // NVN = R + 1
    std::vector<double> column_widths;  // C node spacings across (index 0 = column 1)
    double smallest_column_width = 0.0;
    std::vector<double> row_heights;  // R node spacings down (index 0 = row 1)
    double smallest_row_height = 0.0;
    std::vector<double> fixed_resistivities;
    // code_rows[row][triangle], row 0 = top row, triangle 0 = triangle 1;
    // each C characters, one per column.
    std::vector<std::array<std::string, 4>> code_rows;
    // codes[row][triangle][column]: "?" -99, "0".."9" 0..9, "A" 10, ...
    std::vector<std::array<std::vector<short>, 4>> codes;
    // Depth of node line k below the top (index 0 = node line 1, depth 0).
    std::vector<double> node_depths;
    // Filled with the model (build_model_geometry): the horizontal position
    // of each node line, and 1 where a node line is the right edge of a
    // block of the model's first layer (index 0 = node line 1).
    std::vector<double> node_positions;
    std::vector<int> edge_flags;

    int columns() const { return nodes_across - 1; }
    int rows() const { return nodes_down - 1; }
};

// The value of one triangle-code character: "?" -99, "0".."9" 0..9,
// "A".."Z" 10..35; false for any other character.
bool decode_triangle_code(char c, short& code);

// Reads a mesh file. The program's messages for the faults it names ("The
// specified mesh type is not supported", "There was an error reading the
// node widths", ...); every report names the line.
bool parse_mesh_file(std::string_view bytes, const std::string& file_name, MeshFile& out,
                     Report& report);

// Writes a mesh file, lines ending in CR LF. With `all_free` every triangle
// is "?"; otherwise `code_rows` gives them (rows by triangles, C characters
// each; a shorter text is padded with "?"). The fixed resistivities (those
// the codes "1", "2", ... stand for) are counted in the size line and listed
// after it, where the reader looks for them; a mesh read and written again
// keeps them.
std::string format_mesh_file(bool all_free, const std::vector<double>& column_widths,
                             const std::vector<double>& row_heights,
                             const std::vector<std::array<std::string, 4>>& code_rows,
                             const std::vector<double>& fixed_resistivities = {});

// One spacing field of 14 characters, the pattern chosen by the value's size
// (columns and rows differ in their patterns).
std::string format_column_width(double value);
std::string format_row_height(double value);
// One fixed-resistivity field: the shortest text that reads back as the same
// value, right-aligned in 14 characters (a longer text after one blank).
std::string format_fixed_resistivity(double value);

}  // namespace occam::formats
