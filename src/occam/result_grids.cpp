/*
 * Lays a regular lattice of square cells over the mesh of a resistivity model, samples the blocks
 * onto it and writes the result as grids and tables. write_result_grids drives this: it checks its
 * input, samples once, then feeds the same rows and block centres to its five files in turn.
 * Checks made before the first write set `stopped` and return; later failures are counted in the
 * report and leave earlier files in place. The data-fit table takes a shorter path of its own,
 * from a loaded response. Rows are numbered from 1 at the deepest, and elevations are negative
 * depths.
 */
#include "occam/result_grids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/number_format.h"
#include "base/output_file.h"
#include "base/text_helpers.h"
#include "occam/results_run.h"
#include "outside/numlib_binding.h"

namespace occam {

namespace f = formats;

namespace {

// The float and double versions hand the value on in its own type, so a float is not widened here
// before it is formatted.
QString field(float value, const char* pattern, int width) {
    return base::pad_to_width(base::format_number(value, QString::fromLatin1(pattern)), width);
}
QString field(double value, const char* pattern, int width) {
    return base::pad_to_width(base::format_number(value, QString::fromLatin1(pattern)), width);
}

// A count of nodes from a span, held where a whole number of int cannot
// hold it (such a grid is refused for its size anyway).
int node_count(float from, float to, float cell) {
    // There is one node more than there are steps between nodes: a span of 0 to 100 with a cell of
    // 10 gives 11.
    const float steps = (to - from) / cell + 1.0f;
    // An infinite or NaN span, as from an infinite depth, ends as a count of 0, which
    // ResultGridGeometry::empty() then reports as no grid.
    if (!std::isfinite(steps)) return 0;
    if (steps > 1.0e9f) return 1000000000;
    // When `to` lies below `from` the result is 0 or negative: 0 to -30 with a cell of 10 gives
    // -2. Callers therefore test for less than 1, not for 0.
    int n = static_cast<int>(base::round_half_even(steps));
    // Rounding down can leave the last node short of the far limit. For 0 to 104 with a cell of
    // 10, 11.4 rounds to 11, the last node lies at 100, and a twelfth is added. For 0 to 15, 2.5
    // rounds to the even 2 and becomes 3.
    if (from + static_cast<float>(n - 1) * cell < to) ++n;
    return n;
}

// Parameter numbers start at 1, so entry 0 of `values` never belongs to a block. A number beyond
// the end counts as fixed too, which is what makes the later values[block.parameter] stay within
// the vector.
bool is_fixed(const f::ModelBlock& block, const std::vector<double>& values) {
    return block.parameter < 1 || static_cast<std::size_t>(block.parameter) >= values.size();
}

}  // namespace

// ---- the grid ----------------------------------------------------------------------------

ResultGridGeometry result_grid_geometry(const f::MeshFile& mesh, const f::ModelGeometry& model,
                                        float max_depth) {
    ResultGridGeometry g;
    const int nhn = mesh.nodes_across;
    // Everything indexed below or in sample_result_grid's node lookups is checked here: the first
    // layer has a block, the mesh has two nodes or more with a position for each, and there is at
    // least one depth.
    if (model.layer_count() < 1 || model.columns_per_block.empty() ||
        model.columns_per_block[0].empty() || nhn < 2 ||
        mesh.node_positions.size() < static_cast<std::size_t>(nhn) || mesh.node_depths.empty())
        return g;

    // Worked example: a smallest column of 100 gives a cell of 50, and a smallest row of 10 gives
    // h = 5. The cell is halved while it exceeds 7.5, passing 25 and 12.5 and stopping at 6.25.
    float cell = static_cast<float>(mesh.smallest_column_width) / 2.0f;
    const float h = static_cast<float>(mesh.smallest_row_height) / 2.0f;
    // Written as a negated comparison so that a NaN width is refused together with zero and
    // negative ones.
    if (!(cell > 0) || !std::isfinite(cell)) return g;
    while (h + 2.5f < cell) cell /= 2.0f;

    // The first and last entries are the column counts of the side blocks; their sign is dropped
    // before they are used as node offsets.
    const int c1 = std::abs(model.columns_per_block[0].front());
    const int cl = std::abs(model.columns_per_block[0].back());
    // A block of c1 columns spans nodes 1 to c1 + 1. With 21 nodes and side blocks of 3 and 4
    // columns, the inner part runs from node 4 to node 17.
    const int left_node = c1 + 1, right_node = nhn - cl;
    if (left_node < 1 || left_node > nhn || right_node < 1 || right_node > nhn) return g;
    // The cell is stored only once both edge nodes are known to exist. write_result_grids relies
    // on this: a cell of 0 in an empty geometry tells it that no layout was possible, as opposed
    // to one without columns or rows.
    g.cell = cell;
    g.xmin = static_cast<float>(mesh.node_positions[static_cast<std::size_t>(left_node - 1)]) -
             cell / 2.0f;
    g.xmax = static_cast<float>(mesh.node_positions[static_cast<std::size_t>(right_node - 1)]) +
             cell / 2.0f;
    // Depths grow downwards and elevations upwards, so the signs turn and the half cell moves the
    // top limit down and the bottom limit up.
    g.zmax = -static_cast<float>(mesh.node_depths[0]) - cell / 2.0f;
    g.zmin = -max_depth + cell / 2.0f;
    g.nx = node_count(g.xmin, g.xmax, cell);
    g.nz = node_count(g.zmin, g.zmax, cell);
    return g;
}

// Returns with `values` and `centres` empty when the geometry is empty or has too many nodes. The
// caller has to test the geometry before it uses the data.
ResultGrid sample_result_grid(const f::MeshFile& mesh, const f::ModelGeometry& model,
                              const std::vector<double>& values, float max_depth) {
    ResultGrid grid;
    grid.geometry = result_grid_geometry(mesh, model, max_depth);
    const ResultGridGeometry& g = grid.geometry;
    if (g.empty() || g.node_count() > kMaxGridNodes) return grid;
    // The rows go down from half a cell below the top, a cell apart.
    grid.row_zmin = g.zmax - static_cast<float>(g.nz - 1) * g.cell;
    // Gives the centre of row r as a depth, positive down, to be compared with the summed layer
    // heights. With zmax = -5, a cell of 10 and 10 rows, row_zmin is -95, so row 10 has depth 5
    // and row 1 has depth 95.
    auto row_depth = [&](int r) { return -(grid.row_zmin + static_cast<float>(r - 1) * g.cell); };
    const std::size_t nx = static_cast<std::size_t>(g.nx);
    // Starting from the no-data value means that rows and nodes which no block reaches need no
    // further handling.
    grid.values.assign(nx * static_cast<std::size_t>(g.nz), kGridDummy);
    // This pointer and the lambdas built on it stay valid only while grid.values is not resized,
    // so nothing may be appended to it below.
    float* rows = grid.values.data();
    auto row = [&](int r) { return rows + nx * static_cast<std::size_t>(r - 1); };
    auto copy_row = [&](int from, int to) { std::copy(row(from), row(from) + nx, row(to)); };
    // Node numbers from the block extents start at 1 and are clamped to the mesh, so an extent
    // beyond its edge reads the edge node and not memory outside the vector.
    auto node_x = [&](int node) {
        return mesh.node_positions[static_cast<std::size_t>(
            std::clamp(node, 1, static_cast<int>(mesh.node_positions.size())) - 1)];
    };
    auto node_depth = [&](int node) {
        return mesh.node_depths[static_cast<std::size_t>(
            std::clamp(node, 1, static_cast<int>(mesh.node_depths.size())) - 1)];
    };

    // The rows are walked down from the top in step with the layers. `r` is the next row to fill,
    // `zc` its depth and `bottom` the depth at which the current layer ends; all three carry over
    // from layer to layer.
    int r = g.nz;
    float zc = row_depth(r);
    float bottom = 0;
    bool complete = false;
    for (int layer = 0; layer < model.layer_count() && !complete; ++layer) {
        const std::vector<int>& numbers = model.block_numbers[static_cast<std::size_t>(layer)];
        if (numbers.empty()) continue;
        // The height is added before the test for a row, so that a layer too thin to hold one
        // still pushes the deeper layers down. With the first row at depth 5, a layer of height 4
        // is passed over, and a next one of height 8 ends at 12 and takes the row.
        bottom += model.blocks[static_cast<std::size_t>(numbers.front() - 1)].height;
        if (zc >= bottom) continue;  // no row centre within the layer

        float* line = row(r);
        // `k` and `xc` run on from block to block and are not reset within a row. This needs the
        // blocks of a layer to come in order from left to right.
        int k = 1;
        float xc = g.xmin;
        // Writing the bound as j + 1 < size leaves out the last block without an unsigned
        // subtraction, and gives no turn at all for a layer of one or two blocks.
        for (std::size_t j = 1; j + 1 < numbers.size(); ++j) {
            const f::ModelBlock& block = model.blocks[static_cast<std::size_t>(numbers[j] - 1)];
            const bool fixed = is_fixed(block, values);
            const double v = fixed ? 0.0 : values[static_cast<std::size_t>(block.parameter)];
            const float node_value = fixed ? kGridDummy : static_cast<float>(v);
            const float right = static_cast<float>(node_x(block.extents[3]));
            // The comparison is strict, so a node exactly on a block's right edge goes to the next
            // block. A block narrower than a cell may take no node, yet can still give a centre
            // below.
            while (k <= g.nx && right > xc) {
                line[k - 1] = node_value;
                ++k;
                xc += g.cell;
            }
            // The limit of 10 keeps the power of ten between 1e-10 and 1e10. It applies to the
            // centres only: the sampled row keeps a larger value, and resistivity_grid drops it
            // later.
            if (!fixed && std::abs(v) <= 10.0) {
                BlockCentre c;
                // Extents 1 and 3 are the left and right nodes, 0 and 2 the upper and lower ones.
                // A block between depths 0 and 20 gets z = -10.
                c.x = static_cast<float>((node_x(block.extents[1]) + node_x(block.extents[3])) / 2);
                c.z = static_cast<float>(
                    -(node_depth(block.extents[0]) + node_depth(block.extents[2])) / 2);
                c.res = static_cast<float>(std::pow(10.0, v));
                c.logres = static_cast<float>(v);
                grid.centres.push_back(c);
            }
        }
        // When no node was set, k is still 1 and there is no last value to repeat, so the row
        // keeps its no-data values. After a full row k is nx + 1 and the range to fill is empty.
        if (k > 1) std::fill(line + (k - 1), line + nx, line[k - 2]);

        // Down to the next row; rows whose centre is still in this layer
        // repeat it.
        --r;
        // Row 0 gets a depth here before the test below. That is plain arithmetic; no row is read
        // or written until r is known to be at least 1.
        zc = row_depth(r);
        if (r < 1) {
            complete = true;
            break;
        }
        while (zc < bottom) {
            // Row r + 1 was filled just before, either from the blocks or by the previous turn of
            // this loop, so copying upwards neighbours downwards spreads one sampled row through
            // the whole layer.
            copy_row(r + 1, r);
            --r;
            zc = row_depth(r);
            if (r < 1) {
                complete = true;
                break;
            }
        }
    }
    // Below the last layer: the deepest row filled, when there is one.
    if (!complete && r >= 1 && r < g.nz)
        for (int below = r; below >= 1; --below) copy_row(r + 1, below);
    return grid;
}

std::vector<float> resistivity_grid(const std::vector<float>& log_values) {
    std::vector<float> out(log_values.size());
    std::transform(log_values.begin(), log_values.end(), out.begin(), [](float v) {
        // The negated comparison catches NaN as well as the no-data value. A value of 2 becomes
        // 100, while 10.5 becomes no data.
        if (!(v > kGridDummy) || std::abs(v) > 10.0f) return kGridDummy;
        return static_cast<float>(std::pow(10.0, static_cast<double>(v)));
    });
    return out;
}

// ---- tables ------------------------------------------------------------------------------

QString result_xyz_header() {
    return base::pad_to_width(QStringLiteral("X"), 10) + ',' +
           base::pad_to_width(QStringLiteral("Z"), 10) + ',' +
           base::pad_to_width(QStringLiteral("Res"), 12) + ',' +
           base::pad_to_width(QStringLiteral("LogRes"), 12);
}

// The names after "Freq" must keep the order in which data_fit_text writes its values: four for
// the resistivity, then four for the phase.
QString data_fit_header() {
    QString text = base::pad_to_width(QStringLiteral("X"), 10);
    for (const char* name :
         {"Freq", "Res", "ResMod", "ResErr", "ResZ", "Phz", "PhzMod", "PhzErr", "PhzZ"})
        text += ',' + base::pad_to_width(QString::fromLatin1(name), 12);
    return text;
}

QByteArray result_xyz_text(const std::vector<BlockCentre>& centres) {
    QString text = result_xyz_header() + QStringLiteral("\r\n");
    for (const BlockCentre& c : centres)
        text += field(c.x, "0.00", 10) + ',' + field(c.z, "0.00", 10) + ',' +
                field(c.res, "0.00000E+00", 12) + ',' + field(c.logres, "0.00000E+00", 12) +
                QStringLiteral("\r\n");
    return text.toLatin1();
}

// The order of the four values is tied to the MINC calls in write_result_grids, whose column
// numbers 1 and 2 pick resistivity and log10 resistivity. Changing a record here means changing
// those calls.
QByteArray result_point_records(const std::vector<BlockCentre>& centres) {
    QByteArray bytes(static_cast<qsizetype>(centres.size() * 16), '\0');
    char* out = bytes.data();
    for (const BlockCentre& c : centres)
        for (float v : {c.x, c.z, c.res, c.logres}) {
            // The byte order is fixed explicitly, so the records are the same on any machine;
            // `out` then moves on by the size of one float.
            qToLittleEndian(v, out);
            out += 4;
        }
    return bytes;
}

QByteArray data_fit_text(const f::ResponseFile& response) {
    QString text = data_fit_header() + QStringLiteral("\r\n");
    // Names and offsets are separate lists, so only the sites present in both are written.
    const int sites =
        static_cast<int>(std::min(response.site_names.size(), response.offsets.size()));
    const int frequencies = static_cast<int>(response.frequencies.size());
    // Each site and frequency needs 8 values, 2 kinds of 4 quantities: 3 sites and 20 frequencies
    // need 480. With fewer, the text is the header line alone, and the loops below never index
    // past the end.
    if (response.values.size() <
        static_cast<std::size_t>(sites) * static_cast<std::size_t>(frequencies) * 8)
        return text.toLatin1();
    for (int s = 1; s <= sites; ++s)
        for (int fr = 1; fr <= frequencies; ++fr) {
            text +=
                field(response.offsets[static_cast<std::size_t>(s - 1)], "0.0", 10) + ',' +
                field(response.frequencies[static_cast<std::size_t>(fr - 1)], "0.00000E+00", 12);
            for (int kind = 1; kind <= 2; ++kind)
                for (int q = 1; q <= 4; ++q) {
                    const float v = response.value(fr, s, kind, q);
                    // Absent values are huge negative numbers, so a threshold is enough to tell
                    // them from data; NaN fails the comparison too and is shown as the star. The
                    // literal is 12 characters wide to keep the columns aligned.
                    text += ',' +
                            (v > -1e30f ? field(v, "0.0000", 12) : QStringLiteral("           *"));
                }
            text += QStringLiteral("\r\n");
        }
    return text.toLatin1();
}

// ---- writing -----------------------------------------------------------------------------

QString result_file_base(const QString& iteration_file) {
    const QString name = iteration_file.trimmed();
    // Separators and the two dot names are refused because the base is joined to the product
    // folder to form each output path. Both writers take the empty result as no iteration being
    // loaded.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QString();
    return base::strip_extension(name);
}

namespace {

// Where the files of an iteration go, or why they cannot.
bool product_folder_for(const OccamRun& run, const QString& base_name, GridWriteReport& report,
                        const QString& what) {
    // On false the report is complete, with its message and `stopped` set, so the caller only has
    // to return it. The last letter of `what` picks the verb: "the grids" takes "were" and "the
    // data-fit table" takes "was".
    const QString folder = run.product_folder();
    const QFileInfo info(folder);
    if (!info.isDir()) {
        report.messages << QStringLiteral("The folder %1 does not exist: %2 of %3 %4 not written")
                               .arg(folder, what, base_name,
                                    what.endsWith('s') ? QStringLiteral("were")
                                                       : QStringLiteral("was"));
        report.stopped = true;
        return false;
    }
    if (!base::folder_lies_within(folder, run.run_folder)) {
        report.messages << QStringLiteral(
                               "The folder %1 leads outside the run folder: %2 of %3 %4 not "
                               "written")
                               .arg(folder, what, base_name,
                                    what.endsWith('s') ? QStringLiteral("were")
                                                       : QStringLiteral("was"));
        report.stopped = true;
        return false;
    }
    return true;
}

// Adds to exactly one of the two counters and never sets `stopped`, so a caller can go on to its
// next file after a failure.
void write_text_file(const QString& path, const QByteArray& bytes, GridWriteReport& report) {
    QString error;
    if (base::write_file_replacing(path, bytes, error)) {
        ++report.files_written;
    } else {
        ++report.files_failed;
        report.messages << QStringLiteral("The file %1 could not be written: %2").arg(path, error);
    }
}

// Statuses 0 and -4 are not listed because write_library_grid treats both as a written file and
// asks for a text only in the other cases.
QString library_status_text(int status) {
    switch (status) {
        case -1:
            return QStringLiteral("the library refused the grid's size or spacing");
        case -2:
            return QStringLiteral("the library could not write the file");
        case -3:
            return QStringLiteral("the library does not offer the grid kind asked for");
        default:
            return QStringLiteral("the library reported status %1").arg(status);
    }
}

// One grid through the numerical library, which replaces the file at the
// path as a whole (and, like every writer, refuses a name that is a link).
void write_library_grid(const QString& path, GridWriteReport& report,
                        const std::function<outside::NumlibCall(const QString&, int&)>& write,
                        bool* no_points = nullptr) {
    auto failed = [&](const QString& why) {
        ++report.files_failed;
        report.messages << QStringLiteral("The grid %1 could not be written: %2").arg(path, why);
    };
    // Tested before the library is called, so that a link at the path is reported with a reason
    // and the library does not start on the file.
    if (base::is_symbolic_link(base::native_path(path)))
        return failed(base::write_reason({ELOOP, true}));
    int status = 0;
    const outside::NumlibCall call = write(path, status);
    const bool blank = status == -4;  // smoothing without any point: a blank grid
    // The order of the tests matters. A call that did not go through comes first, since `status`
    // then says nothing about the grid; next comes a write failure with a system error, which
    // gives a more exact reason than the general text for -2.
    if (!call) return failed(call.error);
    if (status == -2 && call.system_error != 0)
        return failed(base::write_reason({call.system_error, false}));
    if (status != 0 && !blank) return failed(library_status_text(status));
    ++report.files_written;
    // The flag is set and never cleared, so one variable can collect the result of several calls.
    if (blank && no_points) *no_points = true;
}

}  // namespace

GridWriteReport write_result_grids(const OccamRun& run, const QString& iteration_file,
                                   const std::vector<double>& values, const QString& max_depth_text,
                                   const GridProgress& progress) {
    GridWriteReport report;
    const QString base_name = result_file_base(iteration_file);
    // One more than the free parameters, because entry 0 is unused: 250 free blocks need 251
    // values. A negative count is raised to 0 first, as it would turn into a huge number when made
    // unsigned.
    const std::size_t parameters =
        static_cast<std::size_t>(std::max(run.model.free_parameter_count, 0)) + 1;
    if (base_name.isEmpty() || values.size() != parameters) {
        report.stopped = true;
        report.messages << QStringLiteral(
            "No iteration is loaded in the viewer: the grids were not written");
        return report;
    }
    if (!product_folder_for(run, base_name, report, QStringLiteral("the grids"))) return report;

    // A text without a leading number gives 0. That leaves no row below the top of the model, so
    // it ends in the Max Depth message further down and needs no check of its own.
    const float max_depth = base::val_single(max_depth_text);
    ResultGrid grid = sample_result_grid(run.mesh, run.model, values, max_depth);
    const ResultGridGeometry& g = grid.geometry;
    report.geometry = g;
    if (g.empty()) {
        report.stopped = true;
        // Tells the reasons for an empty geometry apart: a cell of 0 means that
        // result_grid_geometry gave up early, while otherwise one of the two counts is too small.
        if (!(g.cell > 0))
            report.messages << QStringLiteral(
                                   "The grids of %1 cannot be laid out: the mesh gives no cell "
                                   "size or the model no first layer")
                                   .arg(base_name);
        else if (g.nx < 1)
            report.messages << QStringLiteral(
                                   "The grids of %1 would have no column: the model's first "
                                   "layer leaves no room between its side blocks")
                                   .arg(base_name);
        else
            report.messages << QStringLiteral(
                                   "The grids of %1 would have no row: Max Depth (%2) is no "
                                   "depth below the top of the model")
                                   .arg(base_name, max_depth_text.trimmed());
        return report;
    }
    // sample_result_grid applies the same limit and then leaves `values` empty, so this return
    // must come before any grid data is passed to the library. The product is taken as a double
    // because two large counts can exceed an int.
    if (g.node_count() > kMaxGridNodes) {
        report.stopped = true;
        report.messages
            << QStringLiteral(
                   "The grids of %1 would have %2 nodes (%3 across, %4 down); at most %5 are "
                   "written: choose a smaller Max Depth")
                   .arg(base_name)
                   .arg(g.node_count(), 0, 'f', 0)
                   .arg(g.nx)
                   .arg(g.nz)
                   .arg(kMaxGridNodes, 0, 'f', 0);
        return report;
    }
    report.centre_count = static_cast<int>(grid.centres.size());

    const QDir product(run.product_folder());
    int number = 0;
    // Announces the path and hands it back, so the call can stand in the argument list: arguments
    // are evaluated before the writer runs, and progress is therefore heard before the file is
    // touched. The 5 is the table and four grids.
    auto next_file = [&](const QString& path) {
        if (progress) progress(path, ++number, 5);
        return path;
    };
    write_text_file(next_file(product.filePath(base_name + QStringLiteral(".xyz"))),
                    result_xyz_text(grid.centres), report);

    // All four grids lie on the lattice of the rows as sampled: the smooth
    // grids are interpolated onto the very nodes of the sampled ones, so
    // that node-by-node arithmetic between them compares the same places.
    float xmin = g.xmin, row_zmin = grid.row_zmin, cell = g.cell, dummy = kGridDummy;
    int nx = g.nx, nz = g.nz;
    // Makes a writer for one set of values in the form write_library_grid expects. The writer
    // holds a reference to the vector, not a copy, so the vector has to live until the writer has
    // run.
    auto geoouts = [&](std::vector<float>& grid_values) {
        return [&](const QString& path, int& status) {
            int grid_type = 0, kx = 1, blank_mode = 1, reserved_1 = 0, reserved_2 = 0;
            float across = cell, down = cell;
            return outside::call_GEOOUTS(path, grid_type, nx, nz, grid_values.data(), kx, xmin,
                                         row_zmin, across, down, dummy, blank_mode, reserved_1,
                                         reserved_2, status);
        };
    };
    write_library_grid(next_file(product.filePath(base_name + QStringLiteral("_logres.grd"))),
                       report, geoouts(grid.values));
    // Kept in a named variable because geoouts takes a modifiable reference, which cannot bind to
    // a temporary.
    std::vector<float> res = resistivity_grid(grid.values);
    write_library_grid(next_file(product.filePath(base_name + QStringLiteral("_res.grd"))), report,
                       geoouts(res));

    // The smooth grids, from the block centres in a point file of the
    // product folder that is removed afterwards.
    const QString smooth[2] = {product.filePath(base_name + QStringLiteral("_res_smth.grd")),
                               product.filePath(base_name + QStringLiteral("_LogRes_smth.grd"))};
    // The point file is a temporary file that never takes its name.
    base::ReplacingFile points(
        base::native_path(product.filePath(base_name + QStringLiteral(".tmp"))));
    const QByteArray records = result_point_records(grid.centres);
    if (!points.open() || !points.write(std::string_view(records.constData(), records.size())) ||
        !points.finish()) {
        // Both smooth grids depend on this one file, so its failure counts as two and gives a
        // message for each. The table and the two sampled grids keep the results they already have
        // in the report.
        report.files_failed += 2;
        for (const QString& path : smooth)
            report.messages << QStringLiteral(
                                   "The grid %1 could not be written: its point file could not "
                                   "be written (%2)")
                                   .arg(path, base::write_reason(points.result()));
        return report;
    }
    // The library is given the temporary name, since the file is not moved to its final one.
    // `points` has to stay in scope until both grids below are made.
    const QString point_file =
        QFile::decodeName(QByteArray::fromStdString(points.temporary().string()));
    bool no_points = false;
    for (int k = 0; k < 2; ++k) {
        // Resistivity: gridded as its log10; log10 resistivity as it is.
        int column = k == 0 ? 1 : 2, transform = k == 0 ? 2 : 1;
        write_library_grid(
            next_file(smooth[k]), report,
            [&](const QString& path, int& status) {
                int blank_radius = 0, per_record = 2, r1 = 0, r2 = 0, r3 = 0, r4 = 0;
                float across = cell, down = cell;
                return outside::call_MINC(path, xmin, row_zmin, across, down, nx, nz, blank_radius,
                                          point_file, column, dummy, per_record, transform, r1, r2,
                                          r3, r4, status);
            },
            &no_points);
    }
    // This is a note and not a failure: the blank grids were counted as written, so all_written()
    // can be true while `messages` is not empty.
    if (no_points)
        report.messages << QStringLiteral(
                               "The smooth grids of %1 hold no values: no block centre within "
                               "the grid has a value to interpolate")
                               .arg(base_name);
    return report;
}

GridWriteReport write_data_fit_table(const OccamRun& run, const QString& iteration_file,
                                     const f::ResponseFile* response) {
    GridWriteReport report;
    const QString base_name = result_file_base(iteration_file);
    if (base_name.isEmpty()) {
        report.stopped = true;
        report.messages << QStringLiteral(
            "No iteration is loaded in the viewer: the data-fit table was not written");
        return report;
    }
    if (!product_folder_for(run, base_name, report, QStringLiteral("the data-fit table")))
        return report;
    const QString path =
        QDir(run.product_folder()).filePath(base_name + QStringLiteral("_data_fit.dat"));
    // Handled after the path is formed so that the message can name the table. It counts as a
    // failed file and leaves `stopped` false, unlike the two checks above.
    if (!response) {
        ++report.files_failed;
        report.messages << QStringLiteral(
                               "The data-fit table %1 was not written: no response of %2 is "
                               "loaded")
                               .arg(path, iteration_file.trimmed());
        return report;
    }
    write_text_file(path, data_fit_text(*response), report);
    return report;
}

}  // namespace occam
