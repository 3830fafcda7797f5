/*
 * Turns a topography file into a mesh whose cells above the ground are coded as air. The points
 * read are fitted with a spline, the spline is sampled as depths below the highest point, and
 * these depths are compared with the mesh's node lines to decide which codes become '0'. The steps
 * feed each other in that order: reading, fit_topo_spline, ground_surface, mask_code_rows,
 * write_masked_mesh, with read_mask_model supplying the mesh. Depth grows downward throughout, so
 * a larger ground depth means lower ground. The steps share no state beyond their arguments, and a
 * step that fails hands back a message instead of a partial result.
 */
#include "occam/topo_mask.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/output_file.h"
#include "base/text_helpers.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/run_files.h"
#include "outside/numlib_binding.h"

namespace occam {

namespace f = formats;

namespace {

QString from_path(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
QString text(const std::string& bytes) {
    return base::decode_text_bytes(QByteArray::fromStdString(bytes));
}

// The message of a reader's fault: the fault, then the file and line.
QString report_text(const f::Report& report, const QString& path) {
    QString where = path;
    if (report.line > 0) where += QStringLiteral(", line %1").arg(report.line);
    return text(report.message) + QLatin1Char('\n') + where;
}

// Lines of a text, ended by LF, CR LF or a lone CR; a last line without an
// end counts.
std::vector<QString> text_lines(const QString& all) {
    std::vector<QString> lines;
    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        lines.push_back(all.mid(start, i - start));
        // The LF of a CR LF pair is stepped over here; otherwise each such pair would add an empty
        // line and shift the count that first_line and step rely on.
        if (c == QLatin1Char('\r') && i + 1 < n && all[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) lines.push_back(all.mid(start));
    return lines;
}

// Numbers inside the file are read in the C locale, whatever the user's own is; the numbers typed
// in the dialog go through calls that name no locale.
bool is_file_number(const QString& word) { return base::is_numeric(word, QLocale::c()); }
double file_number(const QString& word) { return base::locale_number(word, nullptr, QLocale::c()); }

// A value too large for an int is held at the limit of its sign, so the range tests of the caller
// still see a huge positive entry as positive and a huge negative one as negative.
int whole(double v) {
    bool overflow = false;
    const std::int32_t n = base::clng(v, &overflow);
    return overflow ? (v > 0 ? 2147483647 : -2147483647) : n;
}

}  // namespace

// ---- the topography file -----------------------------------------------------------------

bool topo_read_settings(const QString& first_line, const QString& step,
                        const QString& station_column, const QString& elevation_column,
                        TopoReadSettings& settings, QString& message) {
    // Filled apart from the caller's settings, which change only when every test has passed.
    TopoReadSettings s;
    if (!base::is_numeric(first_line)) {
        message = QStringLiteral("The number of the first data line is not numeric");
        return false;
    }
    s.first_line = whole(base::locale_number(first_line));
    // The step has no range test because the reader copes with any value: with 0 or less, its loop
    // stops at the next line that holds something, just as it does with 1.
    s.step = whole(base::val(step));
    if (s.first_line <= 0) {
        message = QStringLiteral("The number of the first data line must be positive");
        return false;
    }
    s.station_column = whole(base::val(station_column));
    if (s.station_column < 1) {
        message = QStringLiteral("The station column location must be positive");
        return false;
    }
    if (!base::is_numeric(elevation_column)) {
        message = QStringLiteral("The elevation column location is not numeric");
        return false;
    }
    s.elevation_column = whole(base::locale_number(elevation_column));
    if (s.elevation_column <= 0) {
        message = QStringLiteral("The elevation column location must be positive");
        return false;
    }
    // The reader gives each word to one column at most, so with equal columns the elevation would
    // never be found and every record would count as too short.
    if (s.elevation_column == s.station_column) {
        message = QStringLiteral("The station and elevation columns must be different columns");
        return false;
    }
    settings = s;
    return true;
}

TopoReading read_locations_text(const QByteArray& bytes, const TopoReadSettings& settings,
                                const QString& file_name) {
    TopoReading out;
    // Reading counts as a success even when no point is found; fit_topo_spline is where an empty
    // reading is refused.
    out.ok = true;
    const std::vector<QString> lines = text_lines(base::decode_text_bytes(bytes));
    std::size_t at = 0;
    // Every line counts here, comments and blank ones included: first_line 3 leaves the index at
    // 2, the third line of the file.
    for (int skipped = 1; skipped < settings.first_line && at < lines.size(); ++skipped) ++at;
    const int last_column = std::max(settings.station_column, settings.elevation_column);

    for (;;) {
        // The next record: the step-th counted line that holds something.
        QString line;
        int counted = 0;
        bool end = false;
        // With step 2 and lines A, B, C, D, E the records are B and D; E is dropped because the
        // file ends before its group is full. A blank line counts towards the step but is never
        // the record: after A and a blank line, the loop goes on to the next line that holds
        // something.
        while (line.trimmed().isEmpty() || counted < settings.step) {
            if (at >= lines.size()) {
                end = true;
                break;
            }
            line = lines[at++];
            if (line.startsWith(QLatin1Char('!')) || line.startsWith(QLatin1Char('\\')))
                line.clear();  // a comment does not count
            else
                ++counted;
        }
        if (end) break;

        QString rest = line, station, elevation;
        bool has_station = false, has_elevation = false;
        // Stops at the further of the two columns, so extra words on a line do no harm, and a line
        // that runs out earlier leaves one of the flags unset.
        for (int word = 1; word <= last_column && !rest.isEmpty(); ++word) {
            const QString token = base::next_token(rest);
            if (word == settings.station_column) {
                station = token;
                has_station = true;
            } else if (word == settings.elevation_column) {
                elevation = token;
                has_elevation = true;
            }
        }
        // A skipped record is not made up for by a neighbour: the count towards the next one
        // starts again from zero.
        if (!has_station || !has_elevation) {
            ++out.short_records;
            continue;
        }
        if (!is_file_number(station) || !is_file_number(elevation)) {
            ++out.unreadable_records;
            continue;
        }
        const TopoPoint p{file_number(station), file_number(elevation)};
        // The first point sets both ends of each range; starting from zero instead would pull 0
        // into the range of a line whose elevations all lie between 200 and 300.
        if (out.points.empty()) {
            out.xmin = out.xmax = p.station;
            out.zmin = out.zmax = p.elevation;
        } else {
            out.xmin = std::min(out.xmin, p.station);
            out.xmax = std::max(out.xmax, p.station);
            out.zmin = std::min(out.zmin, p.elevation);
            out.zmax = std::max(out.zmax, p.elevation);
        }
        out.points.push_back(p);
    }

    if (out.short_records > 0)
        out.notes << QStringLiteral(
                         "%1 record(s) of %2 had too few values for the station (column %3) and "
                         "the elevation (column %4) and were skipped")
                         .arg(out.short_records)
                         .arg(file_name)
                         .arg(settings.station_column)
                         .arg(settings.elevation_column);
    if (out.unreadable_records > 0)
        out.notes << QStringLiteral(
                         "%1 record(s) of %2 held a station or elevation that is not a number "
                         "and were skipped")
                         .arg(out.unreadable_records)
                         .arg(file_name);
    return out;
}

TopoReading read_locations_file(const QString& path, const TopoReadSettings& settings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TopoReading out;
        out.message = QStringLiteral("An error occurred while reading the location file : ") +
                      file.errorString() + QLatin1Char('\n') + path;
        return out;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no failure of its own and may return only part of the file, so the error state
    // is asked for before the bytes are used.
    if (file.error() != QFileDevice::NoError) {
        TopoReading out;
        out.message = QStringLiteral("An error occurred while reading the location file : ") +
                      file.errorString() + QLatin1Char('\n') + path;
        return out;
    }
    return read_locations_text(bytes, settings, path);
}

// ---- the ground surface ----------------------------------------------------------------------

bool fit_topo_spline(const TopoReading& reading, TopoSpline& spline, QString& error) {
    const std::size_t n = reading.points.size();
    if (n == 0) {
        error = QStringLiteral("No topography point has been loaded");
        return false;
    }
    TopoSpline s;
    // The highest point read becomes depth 0, the level from which ground_depths measures
    // downward.
    s.top = reading.zmax;
    s.x.resize(n);
    s.coef.assign(n * 4, 0.0);
    // A line recorded from its far end is turned round: stations 300, 200, 100 are passed as 100,
    // 200, 300. Only the two ends are compared and the list is reversed as a whole, not sorted.
    const bool reversed = reading.points.back().station < reading.points.front().station;
    for (std::size_t i = 0; i < n; ++i) {
        const TopoPoint& p = reading.points[reversed ? n - 1 - i : i];
        s.x[i] = p.station;
        // The elevations go into the first n of the 4n entries; the rest start at zero.
        s.coef[i] = p.elevation;
    }
    int count = static_cast<int>(n), begin_condition = 0, end_condition = 0;
    const outside::NumlibCall call =
        outside::call_CUBSPL(count, s.x.data(), s.coef.data(), begin_condition, end_condition);
    if (!call) {
        error = QStringLiteral("The topography could not be fitted: ") + call.error;
        return false;
    }
    spline = std::move(s);
    return true;
}

bool ground_depths(const TopoSpline& spline, const std::vector<double>& positions,
                   std::vector<double>& depths, QString& error) {
    if (spline.count() < 1) {
        error = QStringLiteral("No topography has been fitted");
        return false;
    }
    // Copies, because the library call takes pointers to data it may write to, and the spline is
    // const here.
    std::vector<double> x = spline.x, coef = spline.coef;
    int n = spline.count();
    // Beyond the outermost points the ground keeps the elevation of the
    // point at that end: the spline's end pieces, carried over the
    // kilometres of a mesh's padding, would bury or lift whole columns.
    const auto [first, last] = std::minmax_element(x.begin(), x.end());
    const double lowest = *first, highest = *last;
    std::vector<double> out(positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j) {
        // With topography from 100 to 900, a node at 5000 is evaluated at 900 and one at -2000 at
        // 100.
        double position = std::clamp(positions[j], lowest, highest), elevation = 0;
        const outside::NumlibCall call =
            outside::call_CUBVAL(n, x.data(), coef.data(), position, elevation);
        if (!call) {
            error = QStringLiteral("The ground surface could not be evaluated: ") + call.error;
            return false;
        }
        // With the highest point at 300, an elevation of 280 gives depth 20. The curve can swing
        // above the highest point between two points, which gives a negative depth; the node
        // lines' rule of the mask passes over those.
        out[j] = spline.top - elevation;
    }
    depths = std::move(out);
    return true;
}

// Interpolates linearly, and keeps the end depths outside the samples. It needs positions in
// ascending order without duplicates, and a depth for each. With depths 10 and 30 at positions 0
// and 100, x = 25 gives 15. An empty surface gives 0, ground level at the top of the mesh.
double GroundSurface::depth_at(double x) const {
    if (position.empty()) return 0.0;
    if (x <= position.front()) return depth.front();
    if (x >= position.back()) return depth.back();
    const std::size_t i = static_cast<std::size_t>(
        std::upper_bound(position.begin(), position.end(), x) - position.begin());
    // The two tests above leave x strictly inside, so i is at least 1 and position[i] exists;
    // upper_bound makes x0 <= x < x1, so the division is never by zero.
    const double x0 = position[i - 1], x1 = position[i];
    return depth[i - 1] + (depth[i] - depth[i - 1]) * (x - x0) / (x1 - x0);
}

bool ground_surface(const TopoSpline& spline, const std::vector<double>& node_positions,
                    GroundSurface& surface, QString& error) {
    if (spline.count() < 1) {
        error = QStringLiteral("No topography has been fitted");
        return false;
    }
    // Where the ground must be known: the node lines, the middles of the
    // columns and the topography points under the mesh.
    std::vector<double> places = node_positions;
    for (std::size_t j = 1; j < node_positions.size(); ++j)
        places.push_back((node_positions[j - 1] + node_positions[j]) / 2);
    if (!node_positions.empty()) {
        const auto [left, right] =
            std::minmax_element(node_positions.begin(), node_positions.end());
        for (double x : spline.x)
            if (x > *left && x < *right) places.push_back(x);
    }
    // Sorting and dropping duplicates gives the strictly ascending order depth_at depends on; a
    // topography point that falls on a node line would otherwise appear twice.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // Between two places within the topography the spline bends: more
    // samples there. No topography point lies between two places, so each
    // stretch lies wholly within the topography or wholly beyond it.
    const auto [first, last] = std::minmax_element(spline.x.begin(), spline.x.end());
    constexpr int steps = 16;
    std::vector<double> positions;
    for (std::size_t i = 0; i < places.size(); ++i) {
        positions.push_back(places[i]);
        // Beyond the topography the ground is level, so the two ends of a stretch describe it and
        // no samples are added. Within it, 16 steps add 15 samples: between 0 and 160 they lie at
        // 10, 20 and so on up to 150.
        if (i + 1 == places.size() || places[i] < *first || places[i + 1] > *last) continue;
        for (int step = 1; step < steps; ++step)
            positions.push_back(places[i] + (places[i + 1] - places[i]) * step / steps);
    }
    GroundSurface out;
    if (!ground_depths(spline, positions, out.depth, error)) return false;
    out.position = std::move(positions);
    surface = std::move(out);
    return true;
}

// ---- the mask ----------------------------------------------------------------------------------

namespace {

// The ground this close to an edge touches it (metres).
constexpr double touch = 1e-6;

// The ground across one column, from one node line to the next, the middle
// of the column among its samples.
struct ColumnGround {
    double left = 0, right = 0;
    std::vector<double> x, depth;
    // The smallest and largest entry of depth. They settle a cell the ground does not cross
    // without a look at the single samples.
    double shallowest = 0, deepest = 0;
};

ColumnGround column_ground(const GroundSurface& ground, double left, double right) {
    ColumnGround c;
    c.left = left;
    c.right = right;
    // The middle is always a sample because the edges of the triangles bend there; a surface
    // sampled elsewhere could miss the bend.
    c.x = {left, (left + right) / 2, right};
    // upper_bound on the left and lower_bound on the right leave out samples on the node lines
    // themselves, which are already in the list.
    const auto from = std::upper_bound(ground.position.begin(), ground.position.end(), left);
    const auto to = std::lower_bound(from, ground.position.end(), right);
    c.x.insert(c.x.end(), from, to);
    std::sort(c.x.begin(), c.x.end());
    c.x.erase(std::unique(c.x.begin(), c.x.end()), c.x.end());
    for (double x : c.x) c.depth.push_back(ground.depth_at(x));
    const auto [shallowest, deepest] = std::minmax_element(c.depth.begin(), c.depth.end());
    c.shallowest = *shallowest;
    c.deepest = *deepest;
    return c;
}

// Both start true and samples disprove them. When both end false the ground cuts the shape. Both
// can stay true for a shape thinner than the tolerance, and the callers then take it as above.
struct Side {
    bool below = true;  // the shape lies wholly below the ground
    bool above = true;  // the shape lies wholly above it
};

// Where a shape of the cell from depth z0 to z1 lies against the ground:
// shape 0 the whole cell, 1 to 4 its top, left, bottom and right triangle.
// The ground runs straight between its samples and the triangles' edges
// bend only at the middle of the column, so the samples decide.
Side side_of(const ColumnGround& c, double z0, double z1, int shape) {
    const double middle = (c.left + c.right) / 2, half = (c.right - c.left) / 2;
    const double zm = (z0 + z1) / 2;
    Side side;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const double x = c.x[i];
        // The left triangle exists only in the left half of the column and the right one only in
        // the right half, so samples of the other half say nothing about them.
        if ((shape == 2 && x > middle) || (shape == 4 && x < middle)) continue;
        // 0 at the middle of the column, 1 at its node lines.
        const double s = half > 0 ? std::min(std::abs(x - middle) / half, 1.0) : 1.0;
        // The shape's upper and lower edge at x.
        const double from_top = zm - (zm - z0) * s, from_bottom = zm + (z1 - zm) * s;
        // In a cell from 10 to 30 the two diagonals meet at 20 in the middle of the column and
        // reach 10 and 30 at its node lines; halfway between, they lie at 15 and 25. There the top
        // triangle spans 10 to 15, the left or right one 15 to 25, and the bottom one 25 to 30.
        double upper = z0, lower = z1;
        switch (shape) {
            case 1:
                lower = from_top;
                break;
            case 3:
                upper = from_bottom;
                break;
            case 2:
            case 4:
                upper = from_top;
                lower = from_bottom;
                break;
            default:
                break;
        }
        // Ground deeper than the upper edge leaves part of the shape in the air; ground shallower
        // than the lower edge leaves part of it in the earth. The tolerance keeps ground that
        // merely touches an edge from counting as a cut.
        if (c.depth[i] > upper + touch) side.below = false;
        if (c.depth[i] < lower - touch) side.above = false;
    }
    return side;
}

}  // namespace

MeshCodeRows mask_code_rows(const f::MeshFile& mesh, const GroundSurface& ground, int style) {
    // Works on a copy, so the codes in the mesh stay as read and another style or surface can be
    // tried from the same start. A mesh without rows, columns or enough node depths gets its codes
    // back unchanged.
    MeshCodeRows rows = mesh.code_rows;
    const int row_count = static_cast<int>(rows.size());
    const int columns = mesh.columns();
    const int nodes = std::min(mesh.nodes_across, static_cast<int>(mesh.node_positions.size()));
    if (row_count < 1 || columns < 1 ||
        mesh.node_depths.size() < static_cast<std::size_t>(row_count) + 1)
        return rows;
    // air[row - 1][column - 1][triangle - 1]
    std::vector<std::vector<std::array<bool, 4>>> air(
        static_cast<std::size_t>(row_count),
        std::vector<std::array<bool, 4>>(static_cast<std::size_t>(columns)));
    // Ignores places outside the mesh, so the rule below can treat the outermost node lines like
    // the others: the first has no column on its left, and its column 0 is dropped here.
    auto set = [&](int row, int column, int triangle, bool value) {
        if (row < 1 || row > row_count || column < 1 || column > columns) return;
        air[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]
           [static_cast<std::size_t>(triangle - 1)] = value;
    };

    // The node lines' rule.
    for (int j = 1; j <= nodes; ++j) {
        const double d = ground.depth_at(mesh.node_positions[static_cast<std::size_t>(j - 1)]);
        if (!(d > 0)) continue;
        // With node depths 0, 10, 20, 30 and the ground at 15, k is 2. The rectangular style then
        // clears rows 1 and 2 on both sides of the node line; the triangular style clears row 1
        // and, in row 2, only the top triangles and those that border the node line.
        int k = 0;  // node depths above the ground
        for (double depth : mesh.node_depths)
            if (depth < d) ++k;
        const int whole_rows = style == kRectangularMask ? k : k - 1;
        for (int column : {j - 1, j})
            for (int row = 1; row <= std::min(whole_rows, row_count); ++row)
                for (int triangle = 1; triangle <= 4; ++triangle) set(row, column, triangle, true);
        if (style != kRectangularMask) {
            set(k, j - 1, 1, true);  // top and right of the column left of the node line
            set(k, j - 1, 4, true);
            set(k, j, 1, true);  // top and left of the column right of it
            set(k, j, 2, true);
        }
    }

    // Triangles (or cells) wholly on one side of the ground.
    for (int column = 1; column <= std::min(columns, nodes - 1); ++column) {
        const ColumnGround c =
            column_ground(ground, mesh.node_positions[static_cast<std::size_t>(column - 1)],
                          mesh.node_positions[static_cast<std::size_t>(column)]);
        for (int row = 1; row <= row_count; ++row) {
            const double z0 = mesh.node_depths[static_cast<std::size_t>(row - 1)];
            const double z1 = mesh.node_depths[static_cast<std::size_t>(row)];
            // Settles a cell the ground does not enter: from 10 to 20 it is air when the ground
            // lies at 20 to 35, and earth when it lies at 2 to 10.
            if (c.deepest <= z0 + touch || c.shallowest >= z1 - touch) {
                for (int triangle = 1; triangle <= 4; ++triangle)
                    set(row, column, triangle, c.shallowest >= z1 - touch);
                continue;
            }
            if (style == kRectangularMask) {
                const Side side = side_of(c, z0, z1, 0);
                if (side.above || side.below)
                    for (int triangle = 1; triangle <= 4; ++triangle)
                        set(row, column, triangle, side.above);
                continue;
            }
            // A cell the ground crosses can still hold triangles it does not. In a cell from 10 to
            // 30 with level ground at 12, the first rule has marked the top, left and right
            // triangles; these are cut and stay air, while the bottom one lies wholly below the
            // ground and is set to earth.
            for (int triangle = 1; triangle <= 4; ++triangle) {
                const Side side = side_of(c, z0, z1, triangle);
                if (side.above || side.below) set(row, column, triangle, side.above);
            }
        }
    }

    // Only air is written. A triangle in the earth keeps the code it had, even a '0' already
    // there, and a code row shorter than the mesh is not lengthened.
    for (int row = 1; row <= row_count; ++row)
        for (int triangle = 1; triangle <= 4; ++triangle) {
            std::string& codes = rows[static_cast<std::size_t>(row - 1)][triangle - 1];
            for (int column = 1; column <= columns; ++column)
                if (air[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]
                       [static_cast<std::size_t>(triangle - 1)] &&
                    static_cast<std::size_t>(column) <= codes.size())
                    codes[static_cast<std::size_t>(column - 1)] = '0';
        }
    return rows;
}

// Counts the blocks that still have a free parameter under these codes: a block counts once as
// soon as one triangle in its area holds '?'. Extents are first row, first column, end row and end
// column, 1-based with the ends left out, so 2, 3, 4, 6 covers rows 2 to 3 and columns 3 to 5. A
// block masked entirely drops out of the count.
int free_block_count(const f::ModelGeometry& model, const MeshCodeRows& rows) {
    int count = 0;
    for (const f::ModelBlock& block : model.blocks) {
        bool free = false;
        for (int row = block.extents[0]; row < block.extents[2] && !free; ++row) {
            if (row < 1 || row > static_cast<int>(rows.size())) continue;
            for (const std::string& codes : rows[static_cast<std::size_t>(row - 1)]) {
                const int from = std::max(block.extents[1], 1);
                const int to = std::min(block.extents[3] - 1, static_cast<int>(codes.size()));
                for (int column = from; column <= to && !free; ++column)
                    free = codes[static_cast<std::size_t>(column - 1)] == '?';
                if (free) break;
            }
        }
        if (free) ++count;
    }
    return count;
}

// Gives the codes of one triangle, 1 to 4, one mesh row per line from the top down; any other
// number gives an empty text.
QString triangle_rows_text(const MeshCodeRows& rows, int triangle) {
    QString out;
    if (triangle < 1 || triangle > 4) return out;
    for (const auto& row : rows)
        out += QString::fromLatin1(row[static_cast<std::size_t>(triangle - 1)]) +
               QStringLiteral("\r\n");
    return out;
}

// ---- model and mesh --------------------------------------------------------------------------

bool read_mask_model(const QString& model_path, MaskModel& out, QString& message) {
    // Made absolute first, because the mesh name inside the model is looked up in the model's
    // folder and the stored path is compared with save targets later.
    const QString model_file = QFileInfo(model_path).absoluteFilePath();
    std::string bytes, error;
    if (!f::read_file_bytes(base::native_path(model_file).string(), bytes, error)) {
        message = QStringLiteral("An error occurred while reading the model file: ") + text(error) +
                  QLatin1Char('\n') + model_file;
        return false;
    }
    f::ModelFile model;
    f::Report report;
    if (!f::parse_model_file(bytes, base::native_path(model_file).string(), model, report)) {
        message = report_text(report, model_file);
        return false;
    }
    std::string mesh_name;
    // A fault here is reported against the model file, since that is the file holding the mesh
    // name.
    if (!f::resolve_run_file(base::native_path(QFileInfo(model_file).absolutePath()).string(),
                             model.mesh_file, mesh_name, report)) {
        message = report_text(report, model_file);
        return false;
    }
    const QString mesh_file = QFileInfo(from_path(mesh_name)).absoluteFilePath();
    if (!QFileInfo(mesh_file).isFile()) {
        message = QStringLiteral("The specified mesh file does not exist") + QLatin1Char('\n') +
                  mesh_file;
        return false;
    }
    if (!f::read_file_bytes(base::native_path(mesh_file).string(), bytes, error)) {
        message = QStringLiteral("An error occurred while reading the mesh file: ") + text(error) +
                  QLatin1Char('\n') + mesh_file;
        return false;
    }
    // Gathered in a local, so a model already held by the caller survives a failure in any later
    // step.
    MaskModel read;
    if (!f::parse_mesh_file(bytes, base::native_path(mesh_file).string(), read.mesh, report)) {
        message = report_text(report, mesh_file);
        return false;
    }
    if (!f::build_model_geometry(model, read.mesh, {}, base::native_path(model_file).string(),
                                 read.model, report)) {
        message = report_text(report, model_file);
        return false;
    }
    read.model_path = model_file;
    read.mesh_path = mesh_file;
    out = std::move(read);
    return true;
}

// An empty text means the path may be written. The tests go from the folder to the file: the
// model's own folder, then a free name, and for a name in use, neither a folder nor the model or
// its mesh, and a file that parses as a mesh.
QString masked_mesh_target_problem(const MaskModel& model, const QString& path) {
    const QFileInfo target(path);
    const QString folder = QFileInfo(model.model_path).absolutePath();
    const QFileInfo target_folder(target.absolutePath());
    // Canonical paths are compared, so the same folder reached through a link or another spelling
    // is accepted. Testing isDir first matters because the canonical path of a missing folder is
    // empty.
    if (!target_folder.isDir() ||
        target_folder.canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return QStringLiteral(
                   "The masked mesh is written into the folder of its model, %1: choose a name "
                   "there")
            .arg(folder);
    // exists() follows links and is false for a link whose target is gone, so that case is asked
    // for separately; such a link goes on to the tests below and is refused as no mesh file.
    if (!target.exists() && !target.isSymLink()) return QString();
    if (target.isDir()) return QStringLiteral("%1 is a folder: choose a file name").arg(path);
    const QString canonical = target.canonicalFilePath();
    // Catches a link that leads to the model or mesh file under another name. The empty canonical
    // path of a broken link is kept from matching another empty one.
    for (const QString& own : {model.model_path, model.mesh_path})
        if (!canonical.isEmpty() && canonical == QFileInfo(own).canonicalFilePath())
            return QStringLiteral(
                       "%1 is the %2 file of the model being masked and is not replaced: choose "
                       "another name")
                .arg(path,
                     own == model.model_path ? QStringLiteral("model") : QStringLiteral("mesh"));
    std::string bytes, error;
    f::MeshFile mesh;
    f::Report report;
    if (!target.isFile() || !f::read_file_bytes(base::native_path(path).string(), bytes, error) ||
        !f::parse_mesh_file(bytes, base::native_path(path).string(), mesh, report))
        return QStringLiteral(
                   "%1 is not an Occam mesh file and is not replaced: choose another name")
            .arg(path);
    return QString();
}

// Writes the widths, heights and fixed resistivities of the mesh with the given rows in place of
// its own. The target is not examined here; masked_mesh_target_problem does that beforehand.
bool write_masked_mesh(const QString& path, const f::MeshFile& mesh, const MeshCodeRows& rows,
                       QString& message) {
    const std::string bytes = f::format_mesh_file(false, mesh.column_widths, mesh.row_heights, rows,
                                                  mesh.fixed_resistivities);
    QString error;
    if (!base::write_file_replacing(path, QByteArray::fromStdString(bytes), error)) {
        message = QStringLiteral("An error occurred while creating the Occam mesh file: ") + error +
                  QLatin1Char('\n') + path;
        return false;
    }
    return true;
}

// Reads line by line up to the limit, so a long file is not loaded whole. A path that is empty or
// cannot be opened gives an empty text, the same as an empty file.
QString file_preview_text(const QString& path, int max_lines) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return QString();
    QString out;
    for (int n = 0; n < max_lines && !file.atEnd(); ++n)
        out += base::read_line(file) + QStringLiteral("\r\n");
    return out;
}

}  // namespace occam
