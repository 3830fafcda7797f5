/*
 * Turns an iteration file into the input of the forward solver. Control follows the names the
 * files hold: the iteration file leads to the model and data files, the model file to the mesh,
 * all looked up from the iteration file's folder. From these, read_run derives the conductivity
 * section, the node line of each site and the modes each frequency needs, and stores them in the
 * ForwardRun. A step that fails ends the read with the status of its kind, and the run may then be
 * partly filled.
 */
#include "mt2d_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "occam/formats/iteration_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/run_files.h"

namespace numlib::mt2d {

namespace of = occam::formats;

namespace {

bool read_text(const std::string& path, std::string& bytes) {
    std::string error;
    return of::read_file_bytes(path, bytes, error);
}

// The run folder's file `name`, resolved and read.
bool read_run_file(const std::string& folder, const std::string& name, std::string& bytes) {
    std::string path;
    of::Report report;
    if (!of::resolve_run_file(folder, name, path, report)) return false;
    return read_text(path, bytes);
}

}  // namespace

// Gives each offset the index of its nearest node line, in the order of the offsets, so two sites
// may share a line. The positions must ascend, since the search is binary.
bool site_node_lines(const std::vector<double>& positions, const std::vector<double>& offsets,
                     std::vector<int>& lines) {
    lines.clear();
    if (positions.empty()) return offsets.empty();
    const double slack = 1e-6 * (positions.back() - positions.front()) + 0.05;
    for (double x : offsets) {
        // Written as a negated range test so that a NaN offset is refused too.
        if (!(x >= positions.front() - slack && x <= positions.back() + slack)) return false;
        const auto right = std::lower_bound(positions.begin(), positions.end(), x);
        std::size_t j = right == positions.end()
                            ? positions.size() - 1
                            : static_cast<std::size_t>(right - positions.begin());
        // j is the first line at or right of x; step left only if that neighbour is strictly
        // nearer. With lines at 0 and 100, x = 40 gives 0, while x = 50 stays at 100.
        if (j > 0 && x - positions[j - 1] < positions[j] - x) --j;
        lines.push_back(static_cast<int>(j));
    }
    return true;
}

int read_run(const std::string& iteration_path, ForwardRun& run) {
    // One buffer serves all four files, so each must be parsed before the next is read.
    std::string bytes;
    of::Report report;
    if (iteration_path.empty()) return bad_arguments;
    if (!read_text(iteration_path, bytes)) return iteration_unreadable;
    of::IterationFile iteration;
    if (!of::parse_iteration_file(bytes, iteration_path, true, iteration, report))
        return iteration_unreadable;
    const std::string folder = of::folder_of(iteration_path);

    of::ModelFile model;
    if (!read_run_file(folder, iteration.model_file, bytes) ||
        !of::parse_model_file(bytes, iteration.model_file, model, report))
        return model_unreadable;
    of::MeshFile mesh;
    if (!read_run_file(folder, model.mesh_file, bytes) ||
        !of::parse_mesh_file(bytes, model.mesh_file, mesh, report))
        return mesh_unreadable;
    of::DataFile& data = run.data;
    if (!read_run_file(folder, iteration.data_file, bytes) ||
        !of::parse_data_file(bytes, iteration.data_file, of::DataReadLevel::Full, data, report))
        return data_unreadable;
    // The blocks give the free triangles their codes. The sites are placed
    // below by the solver's own rule, not by the viewer's, which moves sites
    // off block edges and refuses two on one node line.
    of::ModelGeometry geometry;
    if (!of::build_model_geometry(model, mesh, {}, model.mesh_file, geometry, report))
        return geometry_refused;
    // The negated test also catches NaN. Positive widths keep the node positions ascending, as
    // site_node_lines needs.
    for (double w : mesh.column_widths)
        if (!(w > 0)) return geometry_refused;
    for (double h : mesh.row_heights)
        if (!(h > 0)) return geometry_refused;
    if (model.layers.empty() || model.layers[0].block_columns.empty()) return geometry_refused;

    // Node positions from the binding offset less the first block's width,
    // in double precision.
    const int first_block = std::abs(model.layers[0].block_columns[0]);
    // With widths 1000, 500 and 100, a first block of two columns and a binding offset of 200, the
    // padding is 1500 and the leftmost node lies at -1300.
    double padding = 0.0;
    for (int c = 0; c < first_block && c < mesh.columns(); ++c) padding += mesh.column_widths[c];
    std::vector<double> positions{model.binding_offset - padding};
    for (double w : mesh.column_widths) positions.push_back(positions.back() + w);
    if (!site_node_lines(positions, data.offsets, run.sites)) return geometry_refused;

    // Conductivity of every triangle: code 0 air, codes 1..F the mesh's
    // fixed resistivities, above that the parameters of the iteration; 0
    // for a code with no usable value behind it. The code is the triangle's
    // block.
    const int C = mesh.columns(), R = mesh.rows();
    const int fixed = static_cast<int>(mesh.fixed_resistivities.size());
    const int codes = fixed + static_cast<int>(iteration.values.size());
    std::vector<double> sigma_of(static_cast<std::size_t>(std::max(codes, 1)), 0.0);
    for (int code = 1; code < codes; ++code) {
        const double rho = code <= fixed ? mesh.fixed_resistivities[code - 1]
                                         : std::pow(10.0, iteration.values[code - fixed]);
        // The second test drops a resistivity so small that its reciprocal overflows. An entry
        // left at 0 is refused further down, but only if a triangle uses its code.
        if (rho > 0 && std::isfinite(1.0 / rho))
            sigma_of[static_cast<std::size_t>(code)] = 1.0 / rho;
    }
    Section& section = run.section;
    section.column_widths = mesh.column_widths;
    section.row_heights = mesh.row_heights;
    section.sigma.assign(static_cast<std::size_t>(C) * R * 4, 0.0);
    section.block.assign(section.sigma.size(), 0);
    for (int k = 0; k < R; ++k)
        for (int t = 0; t < 4; ++t)
            for (int j = 0; j < C; ++j) {
                // The mesh orders its codes by row, triangle, column, the section by row, column,
                // triangle. With 3 columns, row 1, column 2, triangle 3 lands at (1 * 3 + 2) * 4 +
                // 3 = 23.
                const int code = mesh.codes[k][t][j];
                if (code == 0) continue;
                if (code < 0 || code >= codes || !(sigma_of[static_cast<std::size_t>(code)] > 0))
                    return geometry_refused;
                const std::size_t at = (static_cast<std::size_t>(k) * C + j) * 4 + t;
                section.sigma[at] = sigma_of[static_cast<std::size_t>(code)];
                // Keeping the code separates blocks that happen to have equal conductivity.
                section.block[at] = code;
            }

    // Which modes each frequency needs.
    const std::size_t nf = data.frequencies.size();
    run.need_te.assign(nf, 0);
    run.need_tm.assign(nf, 0);
    run.unsupported = 0;
    // Records number frequencies from 1, the flags from 0. A type that is not modelled is only
    // counted and does not fail the run.
    for (const auto& r : data.records) {
        const std::size_t f = static_cast<std::size_t>(r.frequency - 1);
        if (r.type == 1 || r.type == 2 || r.type == 9)
            run.need_te[f] = 1;
        else if (r.type == 5 || r.type == 6 || r.type == 10)
            run.need_tm[f] = 1;
        else
            ++run.unsupported;
    }
    return ok;
}

}  // namespace numlib::mt2d
