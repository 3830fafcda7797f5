/*
 * Prepares a resistivity model for drawing as a vertical section, as plain values without
 * painting. User options are checked into limits; build_model_section then picks the visible
 * blocks of the model and places them by the mesh, and map_section fits the result into a
 * rectangle, with conversions both ways between model positions and pixels. Block values and
 * misfits become palette indexes, and the colour bar gets its own marks and labels. The functions
 * share no state, so each depends only on what it is given.
 */
#include "occam/model_section.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"

namespace occam {

namespace f = formats;

// ---- colour tables -------------------------------------------------------------------

QStringList colour_table_names() {
    return {QStringLiteral("256 linear greyscale"), QStringLiteral("256 red to blue"),
            QStringLiteral("256 rainbow (red low)"), QStringLiteral("256 truncated greyscale")};
}

ModelPalette image_palette(int isty, int inv) {
    ModelPalette p{};
    // The ramps fill entries 2 to 255, the same range to which held_index confines a colour index.
    // Entries 0 and 1 keep their initial value.
    for (int e = 2; e <= 255; ++e) {
        PaletteEntry& c = p[static_cast<std::size_t>(e)];
        const double d = e;
        switch (isty) {
            case kLinearGreyscale:
                c = {d, d, d};
                break;
            case kRedToBlue:
                // The ramp runs from red at 2 through yellow near 86 and green at 170 to blue at
                // 255. Each branch changes one channel, or trades green for blue in the last.
                if (e <= 86)
                    c = {255.0, (d - 2) * 255.0 / 85.0, 0.0};
                else if (e <= 170)
                    c = {(1.0 - (d - 86) / 84.0) * 255.0, 255.0, 0.0};
                else
                    c = {0.0, (1.0 - (d - 170) / 85.0) * 255.0, (d - 170) * 255.0 / 85.0};
                break;
            case kTruncatedGreyscale: {
                // Single precision, as the table was always computed.
                const double g = static_cast<double>(0.7f * static_cast<float>(e) + 76.0f);
                c = {g, g, g};
                break;
            }
            default:  // the rainbow, red low
                // The corners are red at 2, yellow near 68, green at 128, cyan at 188 and blue at
                // 255.
                if (e <= 68)
                    c = {255.0, (d - 2) * 255.0 / 67.0, 0.0};
                else if (e <= 128)
                    c = {(1.0 - (d - 68) / 60.0) * 255.0, 255.0, 0.0};
                else if (e <= 188)
                    c = {0.0, 255.0, (d - 128) * 255.0 / 60.0};
                else
                    c = {0.0, (1.0 - (d - 188) / 67.0) * 255.0, 255.0};
                break;
        }
    }
    // Entry e trades places with 257 - e, so 2 goes with 255 and 128 with 129. Running past 128
    // would swap the pairs back.
    if (inv == 1)
        for (int e = 2; e <= 128; ++e)
            std::swap(p[static_cast<std::size_t>(e)], p[static_cast<std::size_t>(257 - e)]);
    return p;
}

std::array<int, 3> palette_rgb(const ModelPalette& palette, int index) {
    const PaletteEntry& c = palette[static_cast<std::size_t>(std::clamp(index, 0, 255))];
    auto whole = [](double v) { return static_cast<int>(base::round_half_even(v)); };
    return {whole(c.red), whole(c.green), whole(c.blue)};
}

namespace {
// The limits are tested before the cast, since converting a double outside the range of int is
// undefined.
int held_index(double raw) {
    if (!(raw >= 2.0)) return 2;  // also NaN
    if (raw >= 255.0) return 255;
    return static_cast<int>(raw);
}
}  // namespace

int section_colour_index(double v, float minimum, float range) {
    // A zero, negative or NaN range gives the lowest index before any division by it.
    if (!(range > 0)) return 2;
    // With minimum 0 and range 4 the value 2 gives 127 + 2 = 129. The top value 4 gives 256, which
    // is held at 255.
    return held_index(std::floor((v - minimum) * 254.0 / range) + 2.0);
}

int misfit_colour_index(float misfit) {
    // A misfit of 0 falls on 128, the middle; 6 gives 255, and -6 gives 1, which is held at 2.
    return held_index(std::floor(127.0 * static_cast<double>(misfit) / 6.0) + 128.0);
}

// ---- options -----------------------------------------------------------------------------

SectionLimits section_limits(const SectionOptions& options) {
    SectionLimits limits;
    if (!base::is_numeric(options.min_res) || !base::is_numeric(options.max_res)) {
        limits.why = QStringLiteral("Min Res and Max Res must be numbers");
        return limits;
    }
    limits.minimum = static_cast<float>(base::locale_number(options.min_res));
    limits.range = static_cast<float>(base::locale_number(options.max_res)) - limits.minimum;
    // The comparison is made after rounding to float, so two entries that differ only beyond float
    // precision count as equal and are refused. The negated form refuses NaN as well.
    if (!(limits.range > 0)) {
        limits.why = QStringLiteral("Max Res must be above Min Res");
        return limits;
    }
    if (!base::is_numeric(options.max_depth) || !(base::locale_number(options.max_depth) > 100)) {
        limits.why = QStringLiteral("Max Depth must be a number above 100");
        return limits;
    }
    limits.max_depth = static_cast<float>(base::locale_number(options.max_depth));
    // Set only when every check has passed. Minimum and range may already be filled when the depth
    // is refused, so callers must go by this flag.
    limits.ok = true;
    return limits;
}

// ---- the blocks ----------------------------------------------------------------------------

namespace {

// Block numbers count from 1, while layer and k count from 0 and must be valid for the model. A
// number outside the block list gives null.
const f::ModelBlock* block_of(const f::ModelGeometry& model, int layer, int k) {
    const int number =
        model.block_numbers[static_cast<std::size_t>(layer)][static_cast<std::size_t>(k)];
    if (number < 1 || number > model.block_count()) return nullptr;
    return &model.blocks[static_cast<std::size_t>(number - 1)];
}

// Nodes count from 1, and one outside the mesh takes the nearest end. The list must not be empty,
// as the clamp would then have its upper limit below its lower one; build_model_section checks
// this first.
double node_position(const f::MeshFile& mesh, int node) {
    return mesh.node_positions[static_cast<std::size_t>(
        std::clamp(node, 1, static_cast<int>(mesh.node_positions.size())) - 1)];
}
double node_depth(const f::MeshFile& mesh, int node) {
    return mesh.node_depths[static_cast<std::size_t>(
        std::clamp(node, 1, static_cast<int>(mesh.node_depths.size())) - 1)];
}

// The free triangles of a block, or none when every triangle is free.
std::vector<SectionTriangle> free_triangles(const f::ModelBlock& b, const f::MeshFile& mesh,
                                            double bottom_limit) {
    std::vector<SectionTriangle> out;
    bool all_free = true;
    // The extents are 1-based mesh rows and columns whose bottom and right edges are exclusive:
    // rows 3 to 5 cover the elements of rows 3 and 4.
    const auto& [top_row, left_col, bottom_edge, right_edge] = b.extents;
    for (int row = top_row; row < bottom_edge; ++row)
        for (int col = left_col; col < right_edge; ++col)
            for (int t = 0; t < 4; ++t) {
                const auto& codes = mesh.code_rows[static_cast<std::size_t>(row - 1)][t];
                const std::size_t c = static_cast<std::size_t>(col - 1);
                // A column beyond the end of its code row counts as not free, here and in the
                // second pass.
                if (c >= codes.size() || codes[c] != '?') all_free = false;
            }
    if (all_free) return out;
    for (int row = top_row; row < bottom_edge; ++row) {
        const double z0 = node_depth(mesh, row);
        // Elements are cut at the bottom of the section so that triangles do not reach below it;
        // one that lies wholly beneath has no height left and is passed over.
        const double z1 = std::min(node_depth(mesh, row + 1), bottom_limit);
        if (z1 <= z0) continue;
        for (int col = left_col; col < right_edge; ++col) {
            const double x0 = node_position(mesh, col), x1 = node_position(mesh, col + 1);
            // The diagonals of an element split it into four triangles that meet at this centre.
            // It is taken from the cut depth, so a cut element is still divided evenly.
            const double xc = (x0 + x1) / 2, zc = (z0 + z1) / 2;
            for (int t = 0; t < 4; ++t) {
                const auto& codes = mesh.code_rows[static_cast<std::size_t>(row - 1)][t];
                const std::size_t c = static_cast<std::size_t>(col - 1);
                if (c >= codes.size() || codes[c] != '?') continue;
                SectionTriangle tri;
                switch (t) {
                    case 0:  // top
                        tri.x = {x0, x1, xc};
                        tri.z = {z0, z0, zc};
                        break;
                    case 1:  // left
                        tri.x = {x0, x0, xc};
                        tri.z = {z0, z1, zc};
                        break;
                    case 2:  // bottom
                        tri.x = {x0, x1, xc};
                        tri.z = {z1, z1, zc};
                        break;
                    default:  // right
                        tri.x = {x1, x1, xc};
                        tri.z = {z0, z1, zc};
                        break;
                }
                out.push_back(tri);
            }
        }
    }
    return out;
}

}  // namespace

int visible_layer_count(const f::ModelGeometry& model, float max_depth) {
    float sum = 0.0f;
    const int layers = model.layer_count();
    for (int l = 0; l < layers; ++l) {
        const f::ModelBlock* first = model.block_numbers[static_cast<std::size_t>(l)].empty()
                                         ? nullptr
                                         : block_of(model, l, 0);
        // A layer's thickness is read from its first block. With heights 100, 200 and 400 and a
        // limit of 350 the sums are 100, 300 and 700, so two layers are visible.
        if (first) sum += first->height;
        if (sum > max_depth) return l;
    }
    return layers;
}

ModelSection build_model_section(const f::ModelGeometry& model, const f::MeshFile& mesh,
                                 const std::vector<double>& values, float max_depth) {
    ModelSection s;
    const int layers = model.layer_count();
    if (layers < 1 || mesh.node_positions.empty() || mesh.node_depths.empty()) return s;
    // At least one layer is kept even when the first alone is deeper than the limit; the index n -
    // 1 below relies on it.
    s.visible_layers = std::max(1, visible_layer_count(model, max_depth));

    // Across: from the left edge of the second block of the first layer to
    // the left edge of its last block (the side padding is not shown).
    const auto& first_layer = model.block_numbers[0];
    const int nb1 = static_cast<int>(first_layer.size());
    if (nb1 >= 3) {
        s.left = node_position(mesh, block_of(model, 0, 1)->extents[1]);
        s.right = node_position(mesh, block_of(model, 0, nb1 - 1)->extents[1]);
    } else {
        // With fewer than three blocks nothing lies between the side blocks, so the full width of
        // the mesh is taken.
        s.left = mesh.node_positions.front();
        s.right = mesh.node_positions.back();
    }
    if (const f::ModelBlock* b1 = nb1 > 0 ? block_of(model, 0, 0) : nullptr)
        s.first_layer_height = b1->height;

    // Down: to the bottom of the deepest visible layer; the last layer of a
    // model reaches far down, so it shows its display height.
    const int n = s.visible_layers;
    const f::ModelBlock* deepest = model.block_numbers[static_cast<std::size_t>(n - 1)].empty()
                                       ? nullptr
                                       : block_of(model, n - 1, 0);
    if (!deepest)
        s.bottom = mesh.node_depths.back();
    else if (n < layers)
        s.bottom = node_depth(mesh, deepest->extents[2]);
    else
        s.bottom = node_depth(mesh, deepest->extents[0]) + deepest->height;

    bool any = false;
    for (int l = 0; l < n; ++l) {
        const int nb = static_cast<int>(model.block_numbers[static_cast<std::size_t>(l)].size());
        // The first and last block of each layer are side padding and are left out, so a layer
        // with fewer than three blocks adds nothing.
        for (int k = 1; k < nb - 1; ++k) {
            const f::ModelBlock* b = block_of(model, l, k);
            // Parameters count from 1 and index the values directly, so place 0 of the values is
            // never read here.
            if (!b || b->parameter < 1 || static_cast<std::size_t>(b->parameter) >= values.size())
                continue;  // a fixed block shows no data
            SectionBlock block;
            block.layer = l + 1;
            block.number = b->number;
            block.parameter = b->parameter;
            block.left = node_position(mesh, b->extents[1]);
            block.right = node_position(mesh, b->extents[3]);
            block.top = node_depth(mesh, b->extents[0]);
            // The deepest blocks are cut at the section bottom, as their triangles are, so both
            // end at the same depth.
            block.bottom = std::min(node_depth(mesh, b->extents[2]), s.bottom);
            block.value = values[static_cast<std::size_t>(b->parameter)];
            block.triangles = free_triangles(*b, mesh, s.bottom);
            const float v = static_cast<float>(block.value);
            // The first value seeds both ends, so lo and hi come from real block values and are
            // meaningful only once any is set.
            if (!any) {
                s.lo = s.hi = v;
                any = true;
            } else {
                s.lo = std::min(s.lo, v);
                s.hi = std::max(s.hi, v);
            }
            s.blocks.push_back(std::move(block));
        }
    }
    // When all blocks hold the same value there is no range, since a colour scale needs two
    // different ends.
    s.has_range = any && s.lo < s.hi;
    return s;
}

// Edges belong to the block, so a point on a shared edge matches both neighbours and the first in
// the list wins: the upper or left one, given the order in which the blocks were added. The
// pointer leads into the section and lasts only as long as its block list is unchanged.
const SectionBlock* block_at(const ModelSection& section, double position, double depth) {
    for (const SectionBlock& b : section.blocks)
        if (b.left <= position && position <= b.right && b.top <= depth && depth <= b.bottom)
            return &b;
    return nullptr;
}

// ---- mapping -----------------------------------------------------------------------------------

double SectionMapping::x(double position) const { return left + (position - x_origin) * x_scale; }

double SectionMapping::y(double depth) const {
    if (!log_depth) return top + depth * depth_scale;
    // Adding the first layer's height makes the surface a ratio of 1, whose logarithm is 0, so it
    // falls on the top edge. With a height of 10, a depth of 90 gives a ratio of 10 and lies one
    // depth_scale lower. The floor of 1e-6 keeps the logarithm defined for points far above the
    // surface.
    const double ratio = std::max((depth + first_layer_height) / first_layer_height, 1e-6);
    return top + std::log10(ratio) * depth_scale;
}

double SectionMapping::position_at(double px) const { return (px - left) / x_scale + x_origin; }

double SectionMapping::depth_at(double py) const {
    const double q = (py - top) / depth_scale;
    if (!log_depth) return q;
    // The inverse of the logarithmic branch of y: q = 1 with a height of 10 gives 100 - 10 = 90.
    return std::pow(10.0, q) * first_layer_height - first_layer_height;
}

SectionMapping map_section(const ModelSection& section, double left, double top, double width,
                           double height, bool log_depth) {
    SectionMapping m;
    m.left = left;
    m.top = top;
    m.x_origin = section.left;
    m.log_depth = log_depth;
    if (!(width > 0) || !(height > 0)) return m;  // not valid
    // A section without width counts as 1 wide, so the scale stays finite.
    const double span = section.right > section.left ? section.right - section.left : 1.0;
    m.x_scale = width / span;
    const double bottom = section.bottom > 0 ? section.bottom : 1.0;
    if (log_depth) {
        // When no first layer height is known the bottom depth stands in for it, making the ratio
        // at the bottom 2 and its logarithm positive.
        m.first_layer_height = section.first_layer_height > 0 ? section.first_layer_height : bottom;
        // The scale puts the bottom exactly at the lower edge. For a bottom of 990 and a first
        // height of 10 the logarithm is 2, so a height of 400 pixels gives 200 for each factor of
        // ten.
        m.depth_scale = height / std::log10((bottom + m.first_layer_height) / m.first_layer_height);
    } else {
        m.depth_scale = height / bottom;
    }
    return m;
}

QString model_value_text(double v) {
    const QString value = base::format_number(v, QStringLiteral("0.00"));
    // The value is a base 10 logarithm, shown beside its power. Beyond 10 either way the power is
    // replaced by stars.
    if (std::fabs(v) > 10) return value + QStringLiteral(" / ***");
    return value + QStringLiteral(" / ") +
           base::format_number(std::pow(10.0, v), QStringLiteral("0.00"));
}

// ---- the colour bar ----------------------------------------------------------------------

namespace {
// The whole numbers next to a whole number k; far out, where doubles are
// more than 1 apart, the neighbouring doubles.
double next_whole(double k) { return std::max(k + 1.0, std::nextafter(k, HUGE_VAL)); }
double previous_whole(double k) { return std::min(k - 1.0, std::nextafter(k, -HUGE_VAL)); }
}  // namespace

// Marks come in rising order of value: the low end, whole numbers between, then the high end, with
// y falling from bottom to bottom - span. For 0.5 to 3.2 over a span and bottom of 270, the
// numbers 1, 2 and 3 fall at 220, 120 and 20. The gap is kept between a whole number and the mark
// before it; the high end is added regardless.
std::vector<ColourBarMark> colour_bar_marks(double lo, double hi, double bottom, double span,
                                            double gap) {
    std::vector<ColourBarMark> marks;
    if (!std::isfinite(bottom) || !std::isfinite(span)) return marks;
    if (std::isfinite(lo)) marks.push_back({lo, bottom});
    const bool rising = std::isfinite(lo) && std::isfinite(hi) && hi > lo;
    if (rising && span > 0) {
        // A gap below 1 or NaN becomes 1, which bounds the number of marks by the span.
        if (!(gap >= 1)) gap = 1;
        auto y_of = [&](double v) { return bottom - (v - lo) / (hi - lo) * span; };
        // The whole numbers between the ends, none within 1e-6 of either.
        double k = std::ceil(lo);
        // A whole number this close to the low end would repeat its mark: a low end of 2 starts
        // the search at 3.
        if (std::fabs(k - lo) <= 1e-6) k = next_whole(k);
        double last = std::floor(hi);
        if (std::fabs(last - hi) <= 1e-6) last = previous_whole(last);
        // Whether a whole number keeps the gap from the last mark: false up
        // to some number and true from there on, as y falls with the value.
        double last_y = bottom;
        // last_y is captured by reference, so the test follows the newest mark as the loop goes
        // on.
        auto clear = [&](double v) { return !(std::fabs(y_of(v) - last_y) < gap); };
        // Marks at least `gap` apart over `span`: never more than this.
        const double most = span / gap + 2;
        // Testing the last whole number first shows whether any number can still be placed, and
        // gives the halving below an upper end known to be clear.
        while (k <= last && clear(last) && static_cast<double>(marks.size()) < most) {
            // The first clear number from k on, halving between one that is
            // not (a) and one that is (b).
            if (!clear(k)) {
                double a = k, b = last;
                // One end stays too close and the other clear while the interval is halved. A
                // range of a million whole numbers takes about 20 steps instead of a walk through
                // each.
                while (b - a > 1.0) {
                    const double m = std::floor(a + (b - a) / 2);
                    // Far out, rounding can leave no double strictly between the two ends; without
                    // this exit the loop would not finish.
                    if (!(m > a && m < b)) break;
                    (clear(m) ? b : a) = m;
                }
                k = b;
            }
            last_y = y_of(k);
            marks.push_back({k, last_y});
            // Near 1e17 neighbouring doubles are 16 apart, so adding 1 alone could return the same
            // number and the loop would not advance.
            k = next_whole(k);
        }
    }
    // The top end, once: a bar of no extent has one mark.
    if (std::isfinite(hi) && !(std::isfinite(lo) && hi == lo)) marks.push_back({hi, bottom - span});
    return marks;
}

QString colour_bar_label(double v) {
    if (!std::isfinite(v)) return base::format_number(v, QStringLiteral("0"));
    if (std::fabs(v) <= 15) {
        // Up to 15 the power is written plainly, as a whole number from 1 upwards and with two
        // significant digits below: -1.5 gives "0.032".
        const double r = std::pow(10.0, v);
        if (r >= 1.0) return base::format_number(r, QStringLiteral("0"));
        return QString::number(r, 'g', 2);
    }
    // Larger exponents are split so that only the fraction is raised, which cannot overflow. For
    // 20.3 the mantissa is 10^0.3, about 2, giving "2E+20"; for -20.3 the floor is -21 and the
    // result "5E-21".
    double e = std::floor(v);
    QString mantissa = QString::number(std::pow(10.0, v - e), 'g', 2);
    // A fraction just below 1 rounds up to "10", which is carried into the exponent: 16.999
    // becomes "1E+17", not "10E+16".
    if (mantissa == QLatin1String("10")) {
        mantissa = QStringLiteral("1");
        e += 1;
    }
    return mantissa + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
           base::format_number(std::fabs(e), QStringLiteral("0"));
}

}  // namespace occam
