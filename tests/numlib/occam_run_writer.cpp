/*
 * Builds a run folder as text, in the order mesh, model, data, iter, and stops at the first file
 * that fails to write. The model and iteration files are tied by order: the loop that writes the
 * model's blocks also samples log_rho for the free ones, and the iteration file lists those values
 * in the same sequence. The files name each other by bare file name, so the names written here and
 * those inside the texts must change together.
 */
#include "occam_run_writer.h"

#include "base/replacing_file.h"
#include "occam/formats/data_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/occam_text.h"

namespace mt2d_runs {

namespace fs = std::filesystem;
namespace of = occam::formats;

// Running sum, so n widths give n + 1 node lines: {100, 50} gives 0, 100, 150.
std::vector<double> node_positions(const std::vector<double>& widths) {
    std::vector<double> p{0.0};
    for (double w : widths) p.push_back(p.back() + w);
    return p;
}

std::string write_occam_run(const fs::path& folder, const RunSetup& s, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Sets error only on failure and leaves it alone on success, so callers should test the
    // returned path.
    auto write = [&](const fs::path& p, const std::string& text) {
        const base::WriteResult written = base::replace_file(p, text);
        if (!written) error = written.reason();
        return static_cast<bool>(written);
    };
    const int C = static_cast<int>(s.widths.size()), R = static_cast<int>(s.heights.size());
    if (!write(folder / "mesh",
               of::format_mesh_file(s.code_rows.empty(), s.widths, s.heights, s.code_rows)))
        return {};
    // Rows beyond code_rows and columns beyond a short string count as free, like '?'.
    auto free_triangle = [&](int row, int t, int column) {
        if (row >= static_cast<int>(s.code_rows.size())) return true;
        const std::string& text = s.code_rows[row][t];
        return column >= static_cast<int>(text.size()) || text[column] == '?';
    };

    const auto y = node_positions(s.widths);
    std::vector<double> z{0.0};
    for (double h : s.heights) z.push_back(z.back() + h);
    // Integer division: 5 columns in blocks of 2 give 2 blocks and the last column belongs to
    // none, so sizes should divide evenly and must not be zero.
    const int layers = R / s.layer_rows, blocks = C / s.block_columns;
    // The binding offset is the right edge of the first block: origin -100 with two columns 50
    // wide gives 0.
    std::string model =
        "Format:           OCCAM2MTMOD_1.0\r\nModel Name:       test\r\n"
        "Description:      test\r\nMesh File:        mesh\r\n"
        "Mesh Type:        PW2D\r\nStatics File:     none\r\n"
        "Prejudice File:   none\r\nBinding Offset:   " +
        of::format_shortest(s.origin + y[s.block_columns]) +
        "\r\nNum Layers:       " + std::to_string(layers) + "\r\n";
    std::vector<double> values;
    for (int l = 0; l < layers; ++l) {
        model += std::to_string(s.layer_rows) + " " + std::to_string(blocks) + "\r\n";
        for (int b = 0; b < blocks; ++b) {
            model += std::to_string(s.block_columns) + " ";
            // Measured from the first node line, without origin, unlike the binding offset and
            // node-based sites.
            const double yc = 0.5 * (y[b * s.block_columns] + y[(b + 1) * s.block_columns]);
            const double zc = 0.5 * (z[l * s.layer_rows] + z[(l + 1) * s.layer_rows]);
            bool is_free = false;
            for (int r = l * s.layer_rows; r < (l + 1) * s.layer_rows; ++r)
                for (int c = b * s.block_columns; c < (b + 1) * s.block_columns; ++c)
                    for (int t = 0; t < 4; ++t) is_free = is_free || free_triangle(r, t, c);
            // One free triangle is enough to give the block a value; a fixed block is skipped, so
            // later values move up one place.
            if (is_free) values.push_back(s.log_rho(yc, zc));
        }
        model += "\r\n";
    }
    model += "Number Exceptions: 0\r\n";
    if (!write(folder / "model", model)) return {};

    of::DataFile data;
    data.title = "test";
    std::vector<double> offsets = s.site_offsets;
    // Given offsets are used unchanged; only node indices have origin added.
    if (offsets.empty())
        for (int j : s.sites) offsets.push_back(s.origin + y[static_cast<std::size_t>(j)]);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        data.site_names.push_back("S" + std::to_string(i + 1));
        data.offsets.push_back(offsets[i]);
    }
    data.frequencies = s.frequencies;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        for (std::size_t f = 0; f < s.frequencies.size(); ++f)
            for (int t : s.types) {
                // Observed values: TE phase in the first quadrant, TM phase
                // in the third (as Zyx of a 1-D earth), so the branch shows.
                const double datum = t == 2 ? 45.0 : t == 6 ? -135.0 : 2.0;
                // Site and frequency numbers are 1-based.
                data.records.push_back(
                    {static_cast<int>(i + 1), static_cast<int>(f + 1), t, datum, 1.0});
            }
    if (!write(folder / "data", of::format_data_file(data))) return {};

    std::string iter =
        "Format:             OCCAMITER_FLEX\r\nDescription:        test\r\n"
        "Model File:         model\r\nData File:          data\r\n"
        "Date/Time:          none\r\nIterations to run:  1\r\n"
        "Target Misfit:      1.0\r\nRoughness Type:     1\r\n"
        "Debug Level:        1\r\nIteration:          1\r\n"
        "Lagrange Value:     1.0\r\nRoughness Value:    1.0\r\n"
        "Misfit Value:       1.0\r\nMisfit Reached:     0\r\n"
        "Param Count:        " +
        std::to_string(values.size()) + "\r\n";
    for (double v : values) iter += of::format_shortest(v) + "\r\n";
    if (!write(folder / "iter", iter)) return {};
    // Reached only after all four writes succeed.
    return (folder / "iter").string();
}

}  // namespace mt2d_runs
