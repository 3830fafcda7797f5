/*
 * Reads the text of a mesh file into a MeshFile and writes such text from spacings and code rows.
 * The reader takes the sections strictly in file order, because counts read earlier say how many
 * values the later sections hold. The triangle codes are kept twice, as characters in `code_rows`
 * and as numbers in `codes`, under the same row, triangle and column indexes. The writer puts out
 * its sections in the order the reader takes them, so a change of layout on one side needs the
 * matching change on the other.
 */
#include "occam/formats/mesh_file.h"

#include <algorithm>

namespace occam::formats {

// `code` is written only when the result is true. 'B' gives 66 - 65 + 10 = 11.
bool decode_triangle_code(char c, short& code) {
    if (c == '?') {
        code = free_triangle_code;
        return true;
    }
    if (c >= '0' && c <= '9') {
        code = static_cast<short>(c - '0');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        code = static_cast<short>(c - 'A' + 10);
        return true;
    }
    return false;
}

// Fills a local MeshFile and moves it into `out` as the last step, so a file that fails part way
// leaves `out` as it was.
static bool parse_mesh_file_body(std::string_view bytes, const std::string& file_name,
                                 MeshFile& out, Report& report) {
    report = Report{};
    LineReader reader(bytes);
    MeshFile m;
    std::string line;
    if (!reader.next(line) || trim(line).empty())
        return fail(report, file_name, 1, "The file is empty");

    std::vector<double> head;
    if (!read_values(reader, 6, head))
        return fail(report, file_name, reader.line_number(),
                    "The specified mesh file is not correctly defined (its size line is "
                    "incomplete)");
    if (round_half_even(head[0]) != 0)
        return fail(report, file_name, reader.line_number(),
                    "The specified mesh type is not supported");
    const long nhn = round_half_even(head[1]);
    const long nvn = round_half_even(head[2]);
    const long n_fixed = round_half_even(head[3]);
    const long n_freq = round_half_even(head[4]);
    // Two node lines each way mean at least one column and one row, which the `nhn - 1` and `nvn -
    // 1` sizes and the searches for the smallest spacing depend on.
    if (nhn < 2 || nvn < 2 || n_fixed < 0 || n_freq < 0)
        return fail(report, file_name, reader.line_number(),
                    "The specified mesh file is not correctly defined (node counts " +
                        std::to_string(nhn) + " and " + std::to_string(nvn) + ")");
    m.nodes_across = static_cast<int>(nhn);
    m.nodes_down = static_cast<int>(nvn);

    if (n_fixed > 0 &&
        !read_values(reader, static_cast<std::size_t>(n_fixed), m.fixed_resistivities))
        return fail(report, file_name, reader.line_number(),
                    "There was an error reading the fixed resistivities");
    // The frequencies are not kept, but they must be read to bring the reader to the node widths.
    std::vector<double> skipped;
    if (n_freq > 0 && !read_values(reader, static_cast<std::size_t>(n_freq), skipped))
        return fail(report, file_name, reader.line_number(),
                    "There was an error reading the frequencies");
    if (!read_values(reader, static_cast<std::size_t>(nhn - 1), m.column_widths))
        return fail(report, file_name, reader.line_number(),
                    "There was an error reading the node widths");
    if (!read_values(reader, static_cast<std::size_t>(nvn - 1), m.row_heights))
        return fail(report, file_name, reader.line_number(),
                    "There was an error reading the node heights");
    m.smallest_column_width = *std::min_element(m.column_widths.begin(), m.column_widths.end());
    m.smallest_row_height = *std::min_element(m.row_heights.begin(), m.row_heights.end());

    if (!reader.next_filled(line))
        return fail(report, file_name, reader.line_number(),
                    "The specified mesh file is not correctly defined (the file ends "
                    "before the triangle codes)");
    // A positive count is followed by that many values, which are read past so that they are not
    // taken for triangle codes.
    const long k = round_half_even(lenient_value(value_after_colon(line)));
    if (k > 0) {
        std::vector<double> ignored;
        if (!read_values(reader, static_cast<std::size_t>(k), ignored))
            return fail(report, file_name, reader.line_number(),
                        "The specified mesh file is not correctly defined");
    }

    const std::size_t columns = static_cast<std::size_t>(nhn - 1);
    const std::size_t rows = static_cast<std::size_t>(nvn - 1);
    m.code_rows.resize(rows);
    m.codes.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int t = 0; t < 4; ++t) {
            std::string& text = m.code_rows[r][t];
            std::vector<short>& codes = m.codes[r][t];
            // The codes of one triangle may run over several lines: 2500 columns can come as lines
            // of 1000, 1000 and 500 characters. A blank line adds nothing and the loop reads on.
            while (text.size() < columns) {
                if (!reader.next(line))
                    return fail(report, file_name, reader.line_number(),
                                "The file ends inside the triangle codes (row " +
                                    std::to_string(r + 1) + ", triangle " + std::to_string(t + 1) +
                                    ")");
                const std::string piece = trim(line);
                for (char c : piece) {
                    // Characters beyond the last column are dropped without being checked; the
                    // next triangle starts on a new line.
                    if (text.size() == columns) break;
                    short code = 0;
                    if (!decode_triangle_code(c, code))
                        return fail(report, file_name, reader.line_number(),
                                    std::string("The triangle code '") + c + "' in column " +
                                        std::to_string(text.size() + 1) +
                                        " is not ?, a digit or a capital letter");
                    // Both lists grow together, so one column index fits the character and its
                    // number.
                    codes.push_back(code);
                    text += c;
                }
            }
        }
    }

    // A running sum with one more entry than there are rows: heights 10 and 20 give depths 0, 10
    // and 30.
    m.node_depths.assign(static_cast<std::size_t>(nvn), 0.0);
    for (std::size_t b = 1; b < m.node_depths.size(); ++b)
        m.node_depths[b] = m.node_depths[b - 1] + m.row_heights[b - 1];
    out = std::move(m);
    return true;
}

std::string format_column_width(double v) {
    // Larger values get fewer decimals to stay inside the field: 1234.5 is written with two.
    const int decimals = v < 100 ? 6 : v < 1000 ? 4 : v < 1e4 ? 2 : 0;
    return pad_to_width(format_fixed(v, decimals), 14);
}

std::string format_row_height(double v) {
    const int decimals = v < 100    ? 6
                         : v < 1000 ? 5
                         : v < 1e5  ? 4
                         : v < 1e6  ? 3
                         : v < 1e7  ? 2
                         : v < 1e8  ? 1
                                    : 0;
    return pad_to_width(format_fixed(v, decimals), 14);
}

std::string format_fixed_resistivity(double v) {
    const std::string text = format_shortest(v);
    // The blank keeps a text that fills the field from running into the value before it.
    return text.size() < 14 ? pad_to_width(text, 14) : " " + text;
}

std::string format_mesh_file(bool all_free, const std::vector<double>& column_widths,
                             const std::vector<double>& row_heights,
                             const std::vector<std::array<std::string, 4>>& code_rows,
                             const std::vector<double>& fixed_resistivities) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + crlf; };
    const std::size_t c = column_widths.size();
    const std::size_t r = row_heights.size();
    line(" MESH FILE FROM Pelorin");
    // C spacings lie between C + 1 node lines, so 3 widths and 2 heights are written as 4 and 3.
    // The leading 0 is the one mesh type the reader accepts, and the 0 after the fixed count
    // announces no frequencies.
    line("     0" + pad_to_width(std::to_string(c + 1), 6) +
         pad_to_width(std::to_string(r + 1), 6) +
         pad_to_width(std::to_string(fixed_resistivities.size()), 6) + "     0     2");
    auto spacings = [&](const std::vector<double>& values, std::string (*field)(double)) {
        std::string text;
        for (double v : values) {
            text += field(v);
            // Six fields of 14 characters make 84, so a full line of spacings holds six values. An
            // empty list writes no line.
            if (text.size() >= 80) {
                line(text);
                text.clear();
            }
        }
        if (!text.empty()) line(text);
    };
    spacings(fixed_resistivities, format_fixed_resistivity);
    spacings(column_widths, format_column_width);
    spacings(row_heights, format_row_height);
    line("     0");
    for (std::size_t row = 0; row < r; ++row) {
        for (int t = 0; t < 4; ++t) {
            std::string text;
            if (all_free || row >= code_rows.size())
                text.assign(c, '?');
            else
                text = code_rows[row][t];
            // The reader collects exactly one character per column, so a shorter text would make
            // it take the next triangle's line as part of this one.
            if (text.size() < c) text.append(c - text.size(), '?');
            if (text.size() > c) text.resize(c);
            // Long rows are cut into lines of 1000 characters. With no columns, one empty line is
            // still written per triangle.
            for (std::size_t at = 0; at < c || (c == 0 && at == 0); at += 1000) {
                line(text.substr(at, 1000));
                if (c == 0) break;
            }
        }
    }
    return out;
}

bool parse_mesh_file(std::string_view bytes, const std::string& file_name, MeshFile& out,
                     Report& report) {
    return guarded(report, file_name,
                   [&] { return parse_mesh_file_body(bytes, file_name, out, report); });
}

}  // namespace occam::formats
