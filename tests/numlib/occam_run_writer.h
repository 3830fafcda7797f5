// Writes small Occam2D run folders (mesh, model, data, iteration) for the
// 2-D forward response's tests and benchmark.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mt2d_runs {

// One run folder: the mesh (every triangle free), a model of equal blocks
// (block_columns columns, layer_rows rows each), one iteration whose block
// values come from log_rho at the block centre (y from the first node line),
// and data of the given types at the sites (node lines, 0-based, or offsets)
// and frequencies.
struct RunSetup {
    std::vector<double> widths, heights;
    int block_columns = 2;
    int layer_rows = 1;
    std::function<double(double y, double z)> log_rho;
    std::vector<int> sites;
    // Offsets of the sites when given (else the sites' node positions), and
    // the position of the first node line.
    std::vector<double> site_offsets;
    double origin = 0.0;
    std::vector<double> frequencies;
    std::vector<int> types{1, 2, 5, 6};
    // Triangle codes by row (top first) and triangle, one character per
    // column, as in the mesh file; rows not given are free ("?"). A block
    // without a free triangle is fixed and takes no value.
    std::vector<std::array<std::string, 4>> code_rows;
};

// Node positions from the widths, starting at 0.
std::vector<double> node_positions(const std::vector<double>& widths);

// Writes the run into `folder` (made when missing) and returns the
// iteration file's path; empty, with `error` set, when a file cannot be
// written.
std::string write_occam_run(const std::filesystem::path& folder, const RunSetup& run_setup,
                            std::string& error);

}  // namespace mt2d_runs
