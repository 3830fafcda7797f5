/*
 * Reads and writes the model file and lays its blocks over a mesh. A parsed ModelFile holds only
 * counts of rows and columns; the geometry builder walks them from the top left, turning them into
 * numbered blocks, and takes sizes and free triangles from the mesh. It works on the mesh in
 * place, since the parameter codes, node positions and edge flags are stored there, and the site
 * search depends on those positions and flags being ready. The writer goes the other way, from one
 * row of blocks to the text of a whole model.
 */
#include "occam/formats/model_file.h"

#include <cmath>
#include <cstdlib>

namespace occam::formats {

// As in the mesh reader, the result is built locally and moved into `out` only after the last
// check.
static bool parse_model_file_body(std::string_view bytes, const std::string& file_name,
                                  ModelFile& out, Report& report) {
    report = Report{};
    LineReader reader(bytes);
    ModelFile m;
    std::string line;
    if (!reader.next(line) || trim(line).empty())
        return fail(report, file_name, 1, "The file is empty");
    if (line.find("OCCAM2MTMOD_1.0") == std::string::npos)
        return fail(report, file_name, 1, "The file does not have the correct format");

    bool has_mesh = false, has_type = false, has_binding = false;
    int binding_line = 0;
    std::string binding_text, layers_text;
    int layers_line = 0;
    // The labelled lines may come in any order, but NUM LAYERS must be the last of them, because
    // the layer data is read straight after it. A label not tested here, such as STATICS FILE, is
    // passed over, and when a label is repeated its last value counts.
    while (layers_line == 0) {
        if (!reader.next_filled(line))
            return fail(report, file_name, reader.line_number(),
                        "The file ends before its NUM LAYERS line");
        const std::string label = label_of(line);
        const std::string value = value_after_colon(line);
        if (label.empty())
            return fail(report, file_name, reader.line_number(),
                        "The line is not a labelled line (\"LABEL: value\")");
        if (label == "MODEL NAME")
            m.model_name = value;
        else if (label == "DESCRIPTION")
            m.description = value;
        else if (label == "MESH FILE") {
            m.mesh_file = value;
            has_mesh = true;
        } else if (label == "MESH TYPE") {
            m.mesh_type = value;
            has_type = true;
            if (upper(value).find("PW2D") == std::string::npos)
                return fail(report, file_name, reader.line_number(),
                            "The specified mesh type is not supported");
        } else if (label == "BINDING OFFSET") {
            // The text is kept with its line number, so that the number check after the loop can
            // still report the right line.
            binding_text = value;
            binding_line = reader.line_number();
            has_binding = true;
        } else if (label == "NUM LAYERS") {
            layers_text = value;
            layers_line = reader.line_number();
        }
    }
    if (!has_mesh || m.mesh_file.empty())
        return fail(report, file_name, 0, "The file does not name its mesh file");
    if (!has_type) return fail(report, file_name, 0, "The file has no MESH TYPE line");
    if (!has_binding) return fail(report, file_name, 0, "The file has no BINDING OFFSET line");
    if (!has_number(binding_text))
        return fail(report, file_name, binding_line, "The binding offset is not a number");
    // Rounded to single precision, the precision in which ModelGeometry holds the offset.
    m.binding_offset = static_cast<float>(lenient_value(binding_text));
    if (!has_number(layers_text))
        return fail(report, file_name, layers_line, "The layer count is not a number");
    const long n_layers = round_half_even(lenient_value(layers_text));
    if (n_layers < 1) return fail(report, file_name, layers_line, "The model has no layers");

    const std::string incomplete = "The specified mesh file is not correctly defined";
    for (long i = 0; i < n_layers; ++i) {
        std::vector<double> counts;
        if (!read_values(reader, 2, counts))
            return fail(report, file_name, reader.line_number(),
                        incomplete + " (the file ends before layer " + std::to_string(i + 1) + ")");
        const long rows = round_half_even(counts[0]);
        const long blocks = round_half_even(counts[1]);
        if (rows < 1 || blocks < 1)
            return fail(report, file_name, reader.line_number(),
                        "Layer " + std::to_string(i + 1) + " has " + std::to_string(rows) +
                            " rows and " + std::to_string(blocks) + " blocks");
        std::vector<double> columns;
        if (!read_values(reader, static_cast<std::size_t>(blocks), columns))
            return fail(report, file_name, reader.line_number(),
                        incomplete + " (the file ends inside the blocks of layer " +
                            std::to_string(i + 1) + ")");
        ModelLayer& layer = m.layers.emplace_back();
        layer.rows = static_cast<int>(rows);
        // A negative column count is kept with its sign; the geometry builder takes absolute
        // values wherever it uses the count.
        for (double c : columns)
            layer.block_columns.push_back(static_cast<int>(round_half_even(c)));
    }
    // Reading ends with this line: the count must be a number, but it is not stored and nothing
    // after it is read.
    if (!reader.next_filled(line))
        return fail(report, file_name, reader.line_number(),
                    "The file ends before its NO. EXCEPTIONS line");
    if (!has_number(value_after_colon(line)))
        return fail(report, file_name, reader.line_number(), "The exception count is not a number");
    out = std::move(m);
    return true;
}

// Takes the parsed model and mesh through coverage checks, block building, display sizes, node
// positions and site nodes, in that order. The coverage checks come before the first change to
// `mesh`. A failure in the site step comes after `mesh` has been updated, while `out` is assigned
// only on success.
static bool build_model_geometry_body(const ModelFile& model, MeshFile& mesh,
                                      const std::vector<double>& site_offsets,
                                      const std::string& file_name, ModelGeometry& out,
                                      Report& report) {
    report = Report{};
    ModelGeometry g;
    const int columns = mesh.columns();
    const int rows = mesh.rows();
    const int fixed = static_cast<int>(mesh.fixed_resistivities.size());

    int total_rows = 0;
    for (std::size_t i = 0; i < model.layers.size(); ++i) {
        const ModelLayer& layer = model.layers[i];
        long spanned = 0;
        for (int c : layer.block_columns) spanned += std::abs(c);
        // An exact match keeps the column indexes below inside the mesh and leaves no column
        // without a block. The row total does the same for the rows, and a model with no layers
        // fails it against a mesh that has rows.
        if (spanned != columns)
            return fail(report, file_name, 0,
                        "The blocks of layer " + std::to_string(i + 1) + " span " +
                            std::to_string(spanned) + " columns; the mesh has " +
                            std::to_string(columns));
        total_rows += layer.rows;
    }
    if (total_rows != rows)
        return fail(report, file_name, 0,
                    "The layers span " + std::to_string(total_rows) + " rows; the mesh has " +
                        std::to_string(rows));

    g.binding_offset = static_cast<float>(model.binding_offset);
    int top = 1;  // mesh rows and columns 1-based, as in the files
    for (std::size_t i = 0; i < model.layers.size(); ++i) {
        const ModelLayer& layer = model.layers[i];
        const int bottom = top + layer.rows - 1;
        g.rows_per_layer.push_back(layer.rows);
        g.columns_per_block.push_back(layer.block_columns);
        g.block_numbers.emplace_back();
        g.parameter_numbers.emplace_back();
        int left = 1;
        for (int cols : layer.block_columns) {
            ModelBlock b;
            b.layer = static_cast<int>(i + 1);
            b.number = static_cast<int>(g.blocks.size() + 1);
            const int right = left + std::abs(cols) - 1;
            bool is_free = false;
            // One free triangle anywhere in the block is enough, and the flag in the loop
            // conditions ends all three loops at once. The test reads the characters, which are
            // never changed here, so building again on the same mesh finds the same free blocks.
            for (int r = top; r <= bottom && !is_free; ++r)
                for (int c = left; c <= right && !is_free; ++c)
                    for (int t = 0; t < 4 && !is_free; ++t)
                        if (mesh.code_rows[r - 1][t][c - 1] == '?') is_free = true;
            // Free blocks are numbered without gaps and fixed blocks keep parameter 0. Adding the
            // fixed count puts the codes after those of the fixed resistivities: with 2 of them,
            // the third free block has code 5.
            if (is_free) {
                ++g.free_parameter_count;
                b.parameter = g.free_parameter_count;
                g.parameter_codes.push_back(b.parameter + fixed);
            }
            float height = 0.0f, width = 0.0f;
            for (int r = top; r <= bottom; ++r)
                height += static_cast<float>(mesh.row_heights[r - 1]);
            for (int c = left; c <= right; ++c)
                width += static_cast<float>(mesh.column_widths[c - 1]);
            b.height = height;
            b.width = width;
            // The last two entries are one past the block, so they are also the node lines of its
            // bottom and right edges: rows 1 to 2 give 1 and 3.
            b.extents = {top, left, bottom + 1, right + 1};
            if (is_free) {
                // Fixed triangles inside a free block keep their own code. Since a "?" triangle
                // makes its block free, none is left with the free code once the loops are done.
                const short code = static_cast<short>(b.parameter + fixed);
                for (int r = top; r <= bottom; ++r)
                    for (int t = 0; t < 4; ++t)
                        for (int c = left; c <= right; ++c)
                            if (mesh.code_rows[r - 1][t][c - 1] == '?')
                                mesh.codes[r - 1][t][c - 1] = code;
            }
            g.block_numbers.back().push_back(b.number);
            g.parameter_numbers.back().push_back(b.parameter);
            g.blocks.push_back(b);
            left = right + 1;
        }
        top = bottom + 1;
    }

    // Display sizes: the outer blocks of a layer show their inner neighbour's
    // width, the blocks of the last layer the height of the block above.
    const std::size_t n_layers = model.layers.size();
    // Copies of the true sizes, because the loop below overwrites the sizes in the blocks. Without
    // them the second block of a pair would read a width already replaced.
    std::vector<float> widths(g.blocks.size()), heights(g.blocks.size());
    for (std::size_t k = 0; k < g.blocks.size(); ++k) {
        widths[k] = g.blocks[k].width;
        heights[k] = g.blocks[k].height;
    }
    for (std::size_t i = 0; i < n_layers; ++i) {
        const std::size_t count = g.block_numbers[i].size();
        for (std::size_t j = 0; j < count; ++j) {
            const int w = g.block_numbers[i][j];  // 1-based
            ModelBlock& b = g.blocks[static_cast<std::size_t>(w - 1)];
            // Widths 500, 100, 120 and 900 become 100, 100, 120 and 120. In a layer of two blocks
            // each shows the other's width, and a single block keeps its own.
            if (count > 1 && j == 0)
                b.width = widths[static_cast<std::size_t>(w)];  // block w + 1
            else if (count > 1 && j == count - 1)
                b.width = widths[static_cast<std::size_t>(w - 2)];  // block w - 1
            // Going back by the layer's block count lands in the layer above when that layer has
            // at least as many blocks, and the blocks of one layer share one height. With a single
            // layer there is nothing above and the heights stay.
            if (i == n_layers - 1 && w - static_cast<int>(count) >= 1)
                b.height = heights[static_cast<std::size_t>(w - static_cast<int>(count) - 1)];
        }
    }

    // Node positions from the binding offset, less the left padding block.
    const int nhn = mesh.nodes_across;
    float padding = 0.0f;
    for (int c = 0; c < std::abs(model.layers[0].block_columns[0]); ++c)
        padding += static_cast<float>(mesh.column_widths[static_cast<std::size_t>(c)]);
    mesh.node_positions.assign(static_cast<std::size_t>(nhn), 0.0);
    mesh.node_positions[0] = static_cast<double>(g.binding_offset) - static_cast<double>(padding);
    for (int k = 1; k < nhn; ++k)
        mesh.node_positions[k] = mesh.node_positions[k - 1] + mesh.column_widths[k - 1];
    mesh.edge_flags.assign(static_cast<std::size_t>(nhn), 0);
    int counter = 1;
    for (int cols : model.layers[0].block_columns) {
        counter += std::abs(cols);
        mesh.edge_flags[static_cast<std::size_t>(counter - 1)] = 1;
    }

    // Site nodes: each site goes to the nearer of the node lines around it
    // (the right one when halfway), moved off a first-layer block edge; the
    // search goes on from the previous site's node line.
    auto pos = [&](int j) { return static_cast<float>(mesh.node_positions[j - 1]); };
    auto flagged = [&](int j) { return mesh.edge_flags[static_cast<std::size_t>(j - 1)] == 1; };
    int s = 2;
    g.site_nodes.assign(site_offsets.size(), 0);
    for (std::size_t i = 0; i < site_offsets.size(); ++i) {
        const float x = static_cast<float>(site_offsets[i]);
        if (x < pos(1) || x > pos(nhn))
            return fail(report, file_name, 0,
                        "Station " + std::to_string(i + 1) + " at " + format_shortest(x) +
                            " lies outside the mesh (" + format_shortest(pos(1)) + " to " +
                            format_shortest(pos(nhn)) + ")");
        // The search only moves to the right, so the site offsets need to be in ascending order.
        int j = s;
        while (j < nhn && pos(j) < x) ++j;
        if (pos(j) < x) j = nhn;
        int node;
        // Between node lines at 0 and 100, a site at 50 or 70 goes to 100, or to 0 when 100 is a
        // block edge. Only the chosen line is tested; the one the site is moved to may be an edge
        // too.
        if (x - pos(j - 1) >= pos(j) - x)
            node = flagged(j) ? j - 1 : j;
        else
            node = flagged(j - 1) ? j : j - 1;
        g.site_nodes[i] = node;
        s = j;
    }
    // Sites at different offsets can still meet: with lines at 0 and 100, and only 100 a block
    // edge, sites at 10 and 90 both end on the line at 0.
    for (std::size_t a = 0; a < g.site_nodes.size(); ++a)
        for (std::size_t b = a + 1; b < g.site_nodes.size(); ++b)
            if (g.site_nodes[a] == g.site_nodes[b])
                return fail(report, file_name, 0, "Two stations are located on the same node");

    out = std::move(g);
    return true;
}

// The widths and column counts are taken by value because they are the working lists. Merges carry
// over from layer to layer, so a deeper layer never has more blocks than the one above it.
std::string format_model_file(const std::string& model_name, const std::string& mesh_file,
                              std::vector<double> w, std::vector<int> c,
                              const std::vector<double>& thickness,
                              const std::vector<int>& layer_rows, double binding_offset,
                              double threshold, long& parameter_count) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + crlf; };
    const std::size_t n_layers = std::min(thickness.size(), layer_rows.size());
    line("FORMAT:           OCCAM2MTMOD_1.0");
    line("MODEL NAME:       " + model_name);
    line("DESCRIPTION:      SIMPLE INVERSION");
    line("MESH FILE:        " + mesh_file);
    line("MESH TYPE:        PW2D");
    line("STATICS FILE:     none");
    line("PREJUDICE FILE:   none");
    line("BINDING OFFSET:   " + format_fixed(binding_offset, 1));
    line("NUM LAYERS:       " + std::to_string(n_layers));
    parameter_count = 0;
    // Working list 0-based: blocks 0 and n - 1 are the outer padding blocks.
    std::size_t n = std::min(w.size(), c.size());
    w.resize(n);
    c.resize(n);
    auto merge_into = [&](std::size_t b) {  // block b + 1 into block b
        // Widths and column counts are merged together, so the columns of a layer keep the same
        // sum, as the geometry builder requires.
        w[b] += w[b + 1];
        c[b] += c[b + 1];
        w.erase(w.begin() + static_cast<std::ptrdiff_t>(b + 1));
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(b + 1));
        --n;
    };
    for (std::size_t i = 0; i < n_layers; ++i) {
        std::size_t b = 1;
        // `b` and `b + 1` stay between the padding blocks. The test of `n` must come first,
        // because `n - 3` is unsigned and would wrap round for a smaller list.
        while (n >= 3 && b <= n - 3) {
            // After a merge `b` stays, so the wider block is tested against its next neighbour.
            // With threshold 2, thickness 500 and inner widths of 100, 100 and 100, the first pair
            // gives 400 and merges; 300 times 2 is 600, so the third block stays.
            if ((w[b] + w[b + 1]) * threshold < thickness[i])
                merge_into(b);
            else
                ++b;
        }
        // More than three blocks means at least two inner ones, so the left neighbour is never the
        // padding block. Widths 800 and 100 just meet the limit, as 800 / 8 is 100.
        if (n > 3 && w[n - 3] / 8.0 >= w[n - 2]) merge_into(n - 3);
        line(pad_to_width(std::to_string(layer_rows[i]), 6) + pad_to_width(std::to_string(n), 6));
        std::string text;
        for (std::size_t k = 0; k < n; ++k) {
            text += pad_to_width(std::to_string(c[k]), 6);
            // Fields of 6 characters reach 150 at 25 blocks, so a longer layer runs on over
            // further lines.
            if (text.size() >= 150) {
                line(text);
                text.clear();
            }
        }
        if (!text.empty()) line(text);
        parameter_count += static_cast<long>(n);
    }
    line("NO. EXCEPTIONS:   0");
    return out;
}

bool parse_model_file(std::string_view bytes, const std::string& file_name, ModelFile& out,
                      Report& report) {
    return guarded(report, file_name,
                   [&] { return parse_model_file_body(bytes, file_name, out, report); });
}

// The body runs inside `guarded` with the same report and file name as its own failures use.
bool build_model_geometry(const ModelFile& model, MeshFile& mesh,
                          const std::vector<double>& site_offsets, const std::string& file_name,
                          ModelGeometry& out, Report& report) {
    return guarded(report, file_name, [&] {
        return build_model_geometry_body(model, mesh, site_offsets, file_name, out, report);
    });
}

}  // namespace occam::formats
