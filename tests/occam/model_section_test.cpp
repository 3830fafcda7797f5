// The resistivity section of an iteration: colour tables, colour entries,
// option checks, the blocks drawn and their mapping onto a picture.
#include "occam/model_section.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "occam/formats/model_file.h"

using namespace occam;
namespace f = occam::formats;

namespace {

// Six columns (100, 10, 10, 10, 10, 100 m: one padding column a side) and
// three rows (5, 15, 1000 m). Row 2 holds air ("0"): columns 2 and 3
// whole, column 4 in its top triangle only.
const char* section_mesh =
    "section mesh\r\n"
    "     0     7     4     0     0     2\r\n"
    "100 10 10 10 10 100\r\n"
    "5 15 1000\r\n"
    "     0\r\n"
    "??????\r\n??????\r\n??????\r\n??????\r\n"
    "?000??\r\n?00???\r\n?00???\r\n?00???\r\n"
    "??????\r\n??????\r\n??????\r\n??????\r\n";

// Layers 1 and 2: padding, two blocks of two columns, padding; layer 3:
// padding, one block of four columns, padding. Blocks 1 to 11; block 6
// (layer 2, columns 2-3) is air, block 7 (columns 4-5) partly air.
const char* section_model =
    "FORMAT:           OCCAM2MTMOD_1.0\r\n"
    "MODEL NAME:       section\r\n"
    "DESCRIPTION:      SIMPLE INVERSION\r\n"
    "MESH FILE:        MESH\r\n"
    "MESH TYPE:        PW2D\r\n"
    "STATICS FILE:     none\r\n"
    "PREJUDICE FILE:   none\r\n"
    "BINDING OFFSET:   0.0\r\n"
    "NUM LAYERS:       3\r\n"
    "     1     4\r\n     1     2     2     1\r\n"
    "     1     4\r\n     1     2     2     1\r\n"
    "     1     3\r\n     1     4     1\r\n"
    "NO. EXCEPTIONS:   0\r\n";

struct SmallRun {
    f::MeshFile mesh;
    f::ModelGeometry model;
    std::vector<double> values;  // parameter p has the value p / 2
};

SmallRun small_run() {
    SmallRun r;
    f::ModelFile model;
    f::Report report;
    EXPECT_TRUE(f::parse_model_file(section_model, "model", model, report)) << report.text();
    EXPECT_TRUE(f::parse_mesh_file(section_mesh, "mesh", r.mesh, report)) << report.text();
    EXPECT_TRUE(f::build_model_geometry(model, r.mesh, {5.0, 25.0}, "model", r.model, report))
        << report.text();
    for (int p = 0; p <= r.model.free_parameter_count; ++p) r.values.push_back(p / 2.0);
    return r;
}

}  // namespace

TEST(ModelSection, ColourEntriesOfLogResistivities) {
    // Default options: Min Res 1, Max Res 4 (range 3).
    const struct {
        double v;
        int index;
    } cases[] = {
        {1.0, 2},    // 10 ohm-m: the first colour
        {2.0, 86},   // 100 ohm-m: Int(254 / 3) + 2
        {4.0, 255},  // 10000 ohm-m: 256 held to 255
        {0.5, 2},    // below Min Res
        {5.0, 255},  // above Max Res
        {2.5, 129},  // Int(127) + 2
        {1.012, 3},  // just past the first step of 3 / 254
    };
    for (const auto& c : cases) EXPECT_EQ(section_colour_index(c.v, 1.0f, 3.0f), c.index) << c.v;
}

TEST(ModelSection, ColourTablesAndTheirInversion) {
    const struct {
        int scheme, invert, index;
        std::array<int, 3> rgb;
    } cases[] = {
        {-1, 0, 2, {255, 0, 0}},  // nothing chosen: the rainbow, red low
        {2, 0, 2, {255, 0, 0}},     {2, 0, 255, {0, 0, 255}},     {2, 0, 128, {0, 255, 0}},
        {2, 0, 158, {0, 255, 128}},  // 30 x 255 / 60 = 127.5
        {2, 1, 2, {0, 0, 255}},     {2, 1, 255, {255, 0, 0}},     {2, 1, 129, {0, 255, 0}},
        {2, 1, 128, {0, 255, 4}},  // 129 and 128 exchanged
        {0, 0, 2, {2, 2, 2}},       {0, 1, 2, {255, 255, 255}},   {1, 0, 2, {255, 0, 0}},
        {1, 0, 86, {255, 252, 0}},  {1, 0, 170, {0, 255, 0}},     {1, 0, 255, {0, 0, 255}},
        {3, 0, 2, {77, 77, 77}},    {3, 0, 255, {254, 254, 254}},  // just under 254.5 in single
                                                                   // precision
    };
    for (const auto& c : cases) {
        const ModelPalette p = image_palette(c.scheme, c.invert);
        EXPECT_EQ(palette_rgb(p, c.index), c.rgb)
            << "scheme " << c.scheme << " inverted " << c.invert << " entry " << c.index;
    }
    // The truncated greyscale's first entry is 0.7 x 2 + 76 unrounded.
    EXPECT_NEAR(image_palette(3, 0)[2].red, 77.4, 1e-5);
}

TEST(ModelSection, MisfitEntries) {
    const struct {
        float misfit;
        int index;
    } cases[] = {
        {0.02f, 128}, {-0.02f, 127}, {-5.9f, 3},  {0.0f, 128},
        {6.0f, 255},  {-6.0f, 2},    {1e6f, 255}, {5.9f, 252},
    };
    for (const auto& c : cases) EXPECT_EQ(misfit_colour_index(c.misfit), c.index) << c.misfit;
}

TEST(ModelSection, OptionTextsThatLeaveTheImageEmpty) {
    QLocale::setDefault(QLocale::c());
    const struct {
        const char *min, *max, *depth;
        bool ok;
    } cases[] = {
        {"1", "4", "2000", true},  {"1", "1", "2000", false},  {"2", "1", "2000", false},
        {"x", "4", "2000", false}, {"1", "4", "100", false},   {"1", "4", "100.5", true},
        {"1", "4", "", false},     {"-1", "0.5", "150", true},
    };
    for (const auto& c : cases) {
        SectionOptions o;
        o.min_res = c.min;
        o.max_res = c.max;
        o.max_depth = c.depth;
        const SectionLimits l = section_limits(o);
        EXPECT_EQ(l.ok, c.ok) << c.min << " " << c.max << " " << c.depth;
        EXPECT_EQ(l.why.isEmpty(), c.ok);
    }
}

TEST(ModelSection, FixedBlocksAreNoDataAndPartlyFixedOnesDrawTheirFreeTriangles) {
    const SmallRun r = small_run();
    ASSERT_EQ(r.model.free_parameter_count, 10);
    const ModelSection s = build_model_section(r.model, r.mesh, r.values, 2000.0f);
    EXPECT_EQ(s.visible_layers, 3);
    // Across from the second block's left edge (0) to the last block's (40).
    EXPECT_DOUBLE_EQ(s.left, 0.0);
    EXPECT_DOUBLE_EQ(s.right, 40.0);
    // The last layer shows its display height (that of the block above, 15 m).
    EXPECT_DOUBLE_EQ(s.bottom, 35.0);

    // Layer 1: two blocks; layer 2: the air block is left out; layer 3: one.
    ASSERT_EQ(s.blocks.size(), 4u);
    for (const SectionBlock& b : s.blocks) EXPECT_GT(b.parameter, 0);
    const SectionBlock& partly = s.blocks[2];
    EXPECT_EQ(partly.layer, 2);
    EXPECT_EQ(partly.number, 7);
    EXPECT_EQ(partly.triangles.size(), 7u);  // column 4 less its top triangle, column 5 whole
    EXPECT_TRUE(s.blocks[0].triangles.empty());
    EXPECT_DOUBLE_EQ(s.blocks[3].bottom, 35.0);
    // lo and hi come from the drawn blocks only (no 0 of the air block).
    EXPECT_TRUE(s.has_range);
    EXPECT_FLOAT_EQ(s.lo, 1.0f);  // parameter 2
    EXPECT_FLOAT_EQ(s.hi, 4.5f);  // parameter 9

    EXPECT_EQ(block_at(s, 5, 10), nullptr);  // the air block
    ASSERT_NE(block_at(s, 25, 10), nullptr);
    EXPECT_EQ(block_at(s, 25, 10)->number, 7);
    ASSERT_NE(block_at(s, 5, 2), nullptr);
    EXPECT_EQ(block_at(s, 5, 2)->number, 2);
}

TEST(ModelSection, VisibleLayersAndTheirDepthExtent) {
    const SmallRun r = small_run();
    const struct {
        float max_depth;
        int layers;
        double bottom;
        std::size_t blocks;
    } cases[] = {
        {4.0f, 1, 5.0, 2},  // the first layer alone is deeper: it is shown all the same
        {10.0f, 1, 5.0, 2}, {20.0f, 2, 20.0, 3}, {25.0f, 2, 20.0, 3}, {35.0f, 3, 35.0, 4},
    };
    for (const auto& c : cases) {
        const ModelSection s = build_model_section(r.model, r.mesh, r.values, c.max_depth);
        EXPECT_EQ(s.visible_layers, c.layers) << c.max_depth;
        EXPECT_DOUBLE_EQ(s.bottom, c.bottom) << c.max_depth;
        EXPECT_EQ(s.blocks.size(), c.blocks) << c.max_depth;
        // A single visible layer still maps onto the picture.
        for (bool log : {false, true}) {
            const SectionMapping m = map_section(s, 10, 20, 400, 350, log);
            ASSERT_TRUE(m.valid());
            EXPECT_NEAR(m.y(0), 20, 1e-9);
            EXPECT_NEAR(m.y(s.bottom), 370, 1e-9);
            EXPECT_NEAR(m.x(0), 10, 1e-9);
            EXPECT_NEAR(m.x(40), 410, 1e-9);
        }
    }
}

TEST(ModelSection, MappingReadsBackWhatItDraws) {
    const SmallRun r = small_run();
    const ModelSection s = build_model_section(r.model, r.mesh, r.values, 2000.0f);
    const SectionMapping lin = map_section(s, 10, 20, 400, 350, false);
    EXPECT_DOUBLE_EQ(lin.x_scale, 10.0);
    EXPECT_DOUBLE_EQ(lin.depth_scale, 10.0);
    // Logarithmic: log10((z + 5) / 5) decades, 5 m the first layer's height;
    // the foot (35 m) is log10(8) decades down.
    const SectionMapping log = map_section(s, 10, 20, 400, 350, true);
    EXPECT_NEAR(log.depth_scale, 350 / std::log10(8.0), 1e-9);
    EXPECT_NEAR(log.y(5), 20 + std::log10(2.0) * log.depth_scale, 1e-9);
    for (double z : {0.0, 3.0, 12.5, 35.0}) {
        EXPECT_NEAR(lin.depth_at(lin.y(z)), z, 1e-9);
        EXPECT_NEAR(log.depth_at(log.y(z)), z, 1e-9);
    }
    EXPECT_NEAR(lin.position_at(lin.x(17.5)), 17.5, 1e-9);

    // Without a picture there is no mapping.
    EXPECT_FALSE(map_section(s, 0, 0, 0, 100, false).valid());
}

TEST(ModelSection, ValueTexts) {
    EXPECT_EQ(model_value_text(2.0), "2.00 / 100.00");
    EXPECT_EQ(model_value_text(-1.0), "-1.00 / 0.10");
    EXPECT_EQ(model_value_text(11.0), "11.00 / ***");
    EXPECT_EQ(model_value_text(-10.5), "-10.50 / ***");
}

namespace {

std::vector<double> values_of(const std::vector<ColourBarMark>& marks) {
    std::vector<double> v;
    for (const ColourBarMark& m : marks) v.push_back(m.value);
    return v;
}

// The colour bar's marks made the plain way: both ends and every whole
// number between, then kept from the bottom up while they stay `gap` clear
// of the last one kept (the top end always). Only for small ranges.
std::vector<double> every_whole_number_thinned(double lo, double hi, double bottom, double span,
                                               double gap) {
    std::vector<double> candidates{lo};
    for (double k = std::ceil(lo); k <= std::floor(hi); k += 1.0)
        if (std::fabs(k - lo) > 1e-6 && std::fabs(k - hi) > 1e-6) candidates.push_back(k);
    candidates.push_back(hi);
    std::vector<double> kept;
    double last_y = 1e9;
    for (double v : candidates) {
        const double y = bottom - (v - lo) / (hi - lo) * span;
        if (std::fabs(y - last_y) < gap && v != hi) continue;
        kept.push_back(v);
        last_y = y;
    }
    return kept;
}

}  // namespace

TEST(ColourBar, MarksOfOrdinaryLimits) {
    // 1 to 4 over 299 pixels: a whole number every 99.67 pixels, all kept.
    const auto four = colour_bar_marks(1, 4, 300, 299, 13);
    ASSERT_EQ(values_of(four), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(four[0].y, 300);
    EXPECT_NEAR(four[1].y, 300 - 299.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(four[3].y, 1);
    // 0 to 100 over 200 pixels, 2 a number: every 7th number is the first
    // 13 pixels (14) clear of the one before; 98 then 100, the top always.
    std::vector<double> sevens{0};
    for (int k = 7; k <= 98; k += 7) sevens.push_back(k);
    sevens.push_back(100);
    EXPECT_EQ(values_of(colour_bar_marks(0, 100, 200, 200, 13)), sevens);
    // Ends a millionth from a whole number take its place; fractional ends
    // stand beside the whole numbers.
    EXPECT_EQ(values_of(colour_bar_marks(0.9999995, 3.0000005, 300, 299, 13)),
              (std::vector<double>{0.9999995, 2, 3.0000005}));
    EXPECT_EQ(values_of(colour_bar_marks(-1.5, 1.25, 300, 299, 13)),
              (std::vector<double>{-1.5, -1, 0, 1, 1.25}));

    // Against every whole number thinned, over a table of small ranges.
    for (double lo : {-3.7, -1.0, 0.0, 0.3, 1.0, 2.5})
        for (double width : {0.5, 1.0, 3.0, 7.2, 50.0, 333.0, 5000.0})
            for (double span : {10.0, 99.0, 299.0, 612.0})
                for (double gap : {11.0, 13.0, 16.0}) {
                    const float min = static_cast<float>(lo);
                    const float max = static_cast<float>(lo + width);
                    const double hi = min + (max - min);
                    EXPECT_EQ(values_of(colour_bar_marks(min, hi, 400, span, gap)),
                              every_whole_number_thinned(min, hi, 400, span, gap))
                        << lo << " " << width << " " << span << " " << gap;
                }
}

TEST(ColourBar, HugeLimitsGiveOnlyTheMarksThatFit) {
    // Limits as the boxes give them (single precision), over a bar of 400
    // pixels with labels 13 apart: at most 400 / 13 + 2 marks.
    struct Case {
        const char* min_res;
        const char* max_res;
    };
    for (const Case& c : {Case{"1", "1e8"}, Case{"1", "1e10"}, Case{"1", "1e16"}, Case{"1", "1e30"},
                          Case{"-1e10", "4"}, Case{"-3e38", "3e38"}}) {
        SCOPED_TRACE(std::string(c.min_res) + " to " + c.max_res);
        SectionOptions options;
        options.min_res = QString::fromLatin1(c.min_res);
        options.max_res = QString::fromLatin1(c.max_res);
        const SectionLimits limits = section_limits(options);
        ASSERT_TRUE(limits.ok);
        const double lo = limits.minimum, hi = limits.minimum + limits.range;
        if (!std::isfinite(hi)) {
            // -3e38 + 6e38 overflows: the bottom end alone.
            EXPECT_EQ(values_of(colour_bar_marks(lo, hi, 410, 400, 13)), std::vector<double>{lo});
            continue;
        }
        const auto marks = colour_bar_marks(lo, hi, 410, 400, 13);
        ASSERT_GE(marks.size(), 3u);
        EXPECT_LE(marks.size(), 400 / 13 + 2u);
        EXPECT_EQ(marks.front().value, lo);
        EXPECT_EQ(marks.back().value, hi);
        for (std::size_t i = 1; i < marks.size(); ++i) {
            EXPECT_GT(marks[i].value, marks[i - 1].value) << i;
            EXPECT_GE(marks[i].y, 10.0) << i;
            EXPECT_LE(marks[i].y, 410.0) << i;
            if (i + 1 < marks.size()) {
                EXPECT_EQ(marks[i].value, std::floor(marks[i].value)) << i;
                EXPECT_GE(marks[i - 1].y - marks[i].y, 13.0) << i;
            }
        }
    }
}

TEST(ColourBar, LimitsWithoutARisingFiniteRangeMarkTheirFiniteEnds) {
    const double inf = HUGE_VAL;
    EXPECT_EQ(values_of(colour_bar_marks(-inf, 4, 300, 299, 13)), std::vector<double>{4});
    EXPECT_EQ(values_of(colour_bar_marks(1, inf, 300, 299, 13)), std::vector<double>{1});
    EXPECT_TRUE(colour_bar_marks(-inf, inf, 300, 299, 13).empty());
    EXPECT_TRUE(colour_bar_marks(std::nan(""), std::nan(""), 300, 299, 13).empty());
    // Inverted: the ends where they belong, nothing between.
    const auto inverted = colour_bar_marks(4, 1, 300, 299, 13);
    ASSERT_EQ(values_of(inverted), (std::vector<double>{4, 1}));
    EXPECT_DOUBLE_EQ(inverted[1].y, 1);
    // A range of no extent marks once; a bar without height marks the ends.
    EXPECT_EQ(values_of(colour_bar_marks(2, 2, 300, 299, 13)), std::vector<double>{2});
    EXPECT_EQ(values_of(colour_bar_marks(1, 1e10, 300, 0, 13)), (std::vector<double>{1, 1e10}));
    // A gap below one pixel counts as one: every whole number of 1 to 50
    // over 49 pixels.
    EXPECT_EQ(colour_bar_marks(1, 50, 100, 49, 0).size(), 50u);
    EXPECT_TRUE(colour_bar_marks(1, 4, std::nan(""), 299, 13).empty());
}

TEST(ColourBar, LabelsInOhmMetres) {
    const std::pair<double, const char*> cases[] = {
        {0, "1"},
        {1, "10"},
        {4, "10000"},
        {2.5, "316"},
        {-1, "0.1"},
        {-2.5, "0.0032"},
        {15, "1000000000000000"},
        {20, "1E+20"},
        {20.5, "3.2E+20"},
        {20.9999, "1E+21"},  // 9.9977 rounds up to the next power
        {-20, "1E-20"},
        {1e10, "1E+10000000000"},
        {-1e10, "1E-10000000000"},
        {HUGE_VAL, "Inf"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(colour_bar_label(v), text) << v;
}
