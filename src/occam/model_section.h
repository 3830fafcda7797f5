// The resistivity section of one Occam2D iteration: the colour tables, the
// blocks to draw with their values, and the mapping between the model's
// positions and depths and a picture. Plain computations, no drawing.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"

namespace occam {

// ---- colour tables ---------------------------------------------------------------

struct PaletteEntry {
    double red = 0, green = 0, blue = 0;  // 0 to 255, not rounded
};
// Entries 2 to 255 are the colours; 0 and 1 are never used.
using ModelPalette = std::array<PaletteEntry, 256>;

// The schemes by their list index.
enum ColourScheme : int {
    kLinearGreyscale = 0,
    kRedToBlue = 1,
    kRainbowRedLow = 2,
    kTruncatedGreyscale = 3,
};
// "256 linear greyscale", "256 red to blue", "256 rainbow (red low)",
// "256 truncated greyscale".
QStringList colour_table_names();

// The colour table of scheme `isty` (any index that names no scheme, -1
// included, is the rainbow); with `inv` 1 entries 2 to 255 in reverse order.
ModelPalette image_palette(int isty, int inv);
// An entry's components rounded to whole numbers (halves to even).
std::array<int, 3> palette_rgb(const ModelPalette& palette, int index);

// The entry of a log10 resistivity v: Int((v - minimum) x 254 / range) + 2,
// held to 2 .. 255.
int section_colour_index(double v, float minimum, float range);
// The entry of a normalised misfit: Int(127 x misfit / 6) + 128, held to
// 2 .. 255 (0 gives 128, 6 and above 255, -6 and below 2).
int misfit_colour_index(float misfit);

// ---- options --------------------------------------------------------------------------

// The option texts and switches of the viewer.
struct SectionOptions {
    QString min_res = QStringLiteral("1");  // log10 resistivity of the first colour
    QString max_res = QStringLiteral("4");  // of the last colour
    QString max_depth = QStringLiteral("2000");
    bool log_depth = false;
    bool draw_mesh = false;
    int colour_scheme = -1;  // list index; -1 nothing chosen (rainbow)
    bool invert = false;
};

struct SectionLimits {
    bool ok = false;
    QString why;  // when not ok
    float minimum = 0, range = 0, max_depth = 0;
};
// Min Res and Max Res numeric with Max Res above Min Res, Max Depth numeric
// and above 100; typed numbers in the user's locale.
SectionLimits section_limits(const SectionOptions& options);

// ---- the blocks ---------------------------------------------------------------------------

// A triangle in model units (position along the line, depth).
struct SectionTriangle {
    std::array<double, 3> x{}, z{};
};

struct SectionBlock {
    int layer = 0;   // 1-based
    int number = 0;  // block number
    int parameter = 0;
    double left = 0, right = 0;  // position along the line
    double top = 0, bottom = 0;  // depth
    double value = 0;            // log10 resistivity
    // A block with fixed triangles (air, sea, masked ground) draws only its
    // free triangles; empty when the whole rectangle is free.
    std::vector<SectionTriangle> triangles;
};

struct ModelSection {
    int visible_layers = 0;
    double left = 0, right = 0;  // positions at the picture's edges
    double bottom = 0;           // depth at the picture's foot
    double first_layer_height = 0;
    std::vector<SectionBlock> blocks;  // free blocks of the visible layers
    bool has_range = false;            // lo < hi
    float lo = 0, hi = 0;              // smallest and largest value drawn
};

// The blocks of the layers within `max_depth`: the first and last block of
// every layer (the side padding) and blocks without a free parameter are
// left out. At least the first layer is shown; the picture's foot is the
// bottom of the deepest visible layer (the display height for the last
// layer). `values` holds entries 0 to N of the iteration.
ModelSection build_model_section(const formats::ModelGeometry& model, const formats::MeshFile& mesh,
                                 const std::vector<double>& values, float max_depth);

// The visible layers: those whose first blocks' heights add up to no more
// than `max_depth` (0 when the first alone is deeper).
int visible_layer_count(const formats::ModelGeometry& model, float max_depth);

// The block under a point (position, depth), or null.
const SectionBlock* block_at(const ModelSection& section, double position, double depth);

// ---- mapping to a picture -------------------------------------------------------------------

struct SectionMapping {
    double left = 0, top = 0;  // picture units of the section's top left corner
    double x_origin = 0;       // position at `left`
    double x_scale = 0;        // picture units per unit of position
    double depth_scale = 0;    // per unit of depth, or per decade (log)
    bool log_depth = false;
    double first_layer_height = 1;  // the log scale's reference depth

    bool valid() const { return x_scale > 0 && depth_scale > 0; }
    double x(double position) const;
    double y(double depth) const;
    double position_at(double x) const;
    double depth_at(double y) const;
};

// Maps the section onto a rectangle of a picture: positions section.left to
// section.right across its width, depths 0 to section.bottom down its
// height (logarithmic: log10((z + t1) / t1), t1 the first layer's height).
// A degenerate extent (one block, zero width) still gives a positive scale.
SectionMapping map_section(const ModelSection& section, double left, double top, double width,
                           double height, bool log_depth);

// "v / 10^v" with two decimals each, "v / ***" when |v| exceeds 10.
QString model_value_text(double v);

// ---- the colour bar ---------------------------------------------------------------------

struct ColourBarMark {
    double value = 0;  // log10 resistivity
    double y = 0;      // picture units, growing downwards
};

// The marks of a colour bar that runs from `lo` at y = `bottom` up to `hi`
// at y = `bottom` - `span`: both ends, and between them the whole numbers
// that keep at least `gap` (at least 1) from the mark below, taken from
// `lo` upwards. The mark at `hi` is always drawn, also when it comes closer.
// Whatever the limits, only the marks that fit are made: ends that are not
// finite are left out, and without a finite rising range and a positive
// span there are no marks between the ends.
std::vector<ColourBarMark> colour_bar_marks(double lo, double hi, double bottom, double span,
                                            double gap);

// The resistivity 10^v of a colour-bar mark in ohm-m: a whole number from 1
// up, two significant digits below; beyond 10^15 (or below 10^-15) in the
// form "3.2E+20", with the whole exponent written out.
QString colour_bar_label(double v);

}  // namespace occam
