// Occam2D model file (OCCAM2MTMOD_1.0): the mesh cut into parameter blocks,
// layer by layer, and the block geometry built from a model and its mesh.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/occam_text.h"

namespace occam::formats {

struct ModelLayer {
    int rows = 0;                    // mesh rows the layer spans
    std::vector<int> block_columns;  // mesh columns of each block, left to right
};

struct ModelFile {
    std::string model_name;
    std::string description;
    std::string mesh_file;
    std::string mesh_type;
    double binding_offset = 0.0;
    std::vector<ModelLayer> layers;
};

// Reads a model file. The program's messages for a wrong format line ("The
// file does not have the correct format"), a mesh type other than PW2D ("The
// specified mesh type is not supported") and a file that ends inside a
// layer ("The specified mesh file is not correctly defined"); every report
// names the line.
bool parse_model_file(std::string_view bytes, const std::string& file_name, ModelFile& out,
                      Report& report);

// One parameter block.
struct ModelBlock {
    int layer = 0;      // 1-based
    int number = 0;     // running block number, 1-based, top layer first
    int parameter = 0;  // its free parameter's number, 0 for a fixed block
    // Mesh rows and columns as in the files (1-based): top row, left
    // column, bottom row + 1, right column + 1.
    std::array<int, 4> extents{};
    float width = 0.0f;  // display size (outer blocks show their neighbour's)
    float height = 0.0f;
};

struct ModelGeometry {
    float binding_offset = 0.0f;
    std::vector<int> rows_per_layer;
    std::vector<std::vector<int>> columns_per_block;  // [layer][block], as in the file
    std::vector<std::vector<int>> block_numbers;      // [layer][block]
    std::vector<std::vector<int>> parameter_numbers;  // [layer][block], 0 fixed
    std::vector<ModelBlock> blocks;                   // block number k at index k - 1
    int free_parameter_count = 0;
    // Code of parameter p at index p - 1: p plus the mesh's fixed count.
    std::vector<int> parameter_codes;
    // Node line (1-based) of each site, in the order of the site offsets.
    std::vector<int> site_nodes;

    int layer_count() const { return static_cast<int>(rows_per_layer.size()); }
    int block_count() const { return static_cast<int>(blocks.size()); }
};

// Builds the blocks of `model` on `mesh`: block extents and display sizes,
// free parameters (a block is free when one of its triangles is "?", and its
// "?" triangles then take the parameter's code in `mesh.codes`), the node
// positions and first-layer edge flags of `mesh`, and the node of every site
// offset. Fails when the layers do not cover the mesh exactly, when a site
// lies outside the mesh, or when two sites share a node ("Two stations are
// located on the same node").
bool build_model_geometry(const ModelFile& model, MeshFile& mesh,
                          const std::vector<double>& site_offsets, const std::string& file_name,
                          ModelGeometry& out, Report& report);

// The model writer of a new run. Starting from one row of blocks (widths and
// column counts, outer padding blocks first and last) it goes down the
// layers, merging neighbouring inner blocks whose joint width times
// `doubling_threshold` is less than the layer's thickness, and a last inner
// block of at most an eighth of its left neighbour into it. Writes every
// layer's blocks and returns the file text (CR LF); `parameter_count` is the
// number of blocks written over all layers. `mesh_file` is the name the mesh
// file is written under, given byte for byte: Occam2D opens the name as it
// stands, and on a case-sensitive system "MESH" does not find "mesh".
std::string format_model_file(const std::string& model_name, const std::string& mesh_file,
                              std::vector<double> block_widths, std::vector<int> block_columns,
                              const std::vector<double>& layer_thicknesses,
                              const std::vector<int>& layer_rows, double binding_offset,
                              double doubling_threshold, long& parameter_count);

}  // namespace occam::formats
