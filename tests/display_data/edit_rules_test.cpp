// The mask buttons and the outlier clipping over small in-memory stations,
// and the numbers typed into their boxes.
#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <vector>

#include "display_data/edit_readings.h"
#include "display_data/mask_rules.h"
#include "display_data/outlier_clipping.h"

using namespace display_data;

namespace {

// Flags written as digits, one per frequency: "1101" is 1, 1, 0, 1.
std::vector<std::int32_t> flags_of(const std::string& digits) {
    std::vector<std::int32_t> out;
    for (const char c : digits) out.push_back(c - '0');
    return out;
}
std::string digits_of(const std::vector<std::int32_t>& flags) {
    std::string out;
    for (const auto f : flags) out += static_cast<char>('0' + f);
    return out;
}

EditedReading reading(int slot, std::vector<float> frequencies, std::vector<float> resistivities,
                      std::vector<float> phases, const std::string& rho_flags,
                      const std::string& phase_flags) {
    EditedReading e;
    e.slot = slot;
    e.record_id = 100 + slot;
    e.use_reading = e.use_resistivity = e.use_phase = true;
    e.frequencies = std::move(frequencies);
    e.resistivities = std::move(resistivities);
    e.phases = std::move(phases);
    e.flags[1] = flags_of(rho_flags);
    e.flags[2] = flags_of(phase_flags);
    return e;
}

// Two repeats of one station. Repeat 1 has frequencies close around 8 Hz
// (8.0001f is 8.000100136 Hz), a period beyond 10 000 s whose phase is
// positive, a negative and a missing phase; repeat 2 fewer frequencies, a
// negative phase at the long period and a flag holding 2.
std::vector<EditedReading> mask_station() {
    const float m = missing_single;
    return {reading(2, {0.00005f, 1.0f, 8.0f, 8.00005f, 8.0001f, 8.001f, 32.0f},
                    {100, 100, 100, 100, 100, 100, 100}, {45, -5, 30, 30, 30, 30, m}, "1101110",
                    "1111111"),
            reading(3, {0.00005f, 1.0f, 8.0f}, {100, 100, 100}, {-3, 40, 40}, "021", "101")};
}

struct MaskCase {
    const char* name;
    MaskButton button;
    FlagChoice choice;
    float current;
    std::vector<int> changed;
    // Resistivity and phase flags of repeat 1, then of repeat 2.
    const char *rho1, *phase1, *rho2, *phase2;
};

TEST(MaskRules, EightButtonsOverOneStation) {
    using B = MaskButton;
    using C = FlagChoice;
    const MaskCase cases[] = {
        // Up to float(8 + 0.0001), which takes in 8.0001f.
        {"f <= 8 All", B::clear_up_to, C::both, 8.0f, {0, 1}, "0000010", "0000011", "020", "000"},
        {"f >= 8 Res",
         B::clear_from,
         C::resistivity,
         8.0f,
         {0, 1},
         "1100000",
         "1111111",
         "020",
         "101"},
        // 8.00005 is within the tolerance, 8.0001f (0.000100136 away) and
        // 8.001 are not.
        {"f = 8 Phase", B::clear_at, C::phase, 8.0f, {0, 1}, "1101110", "1100111", "021", "100"},
        {"R <= 1 All", B::reset_up_to, C::both, 1.0f, {1}, "1101110", "1111111", "121", "111"},
        // Only the phases come back; the masked resistivities stay.
        {"R >= 1 Phase", B::reset_from, C::phase, 1.0f, {1}, "1101110", "1111111", "021", "111"},
        {"R = 8 All", B::reset_at, C::both, 8.0f, {0}, "1111110", "1111111", "021", "101"},
        {"R = 1000 All changes nothing",
         B::reset_at,
         C::both,
         1000.0f,
         {},
         "1101110",
         "1111111",
         "021",
         "101"},
        {"Reset All Res",
         B::reset_all,
         C::resistivity,
         0.0f,
         {0, 1},
         "1111111",
         "1111111",
         "121",
         "101"},
        {"Reset All All", B::reset_all, C::both, 0.0f, {0, 1}, "1111111", "1111111", "121", "111"},
        // The phase test alone, whatever the choice: the long period keeps
        // its flags where its phase is positive; the missing phase counts
        // as below 0.
        {"Phz < 0",
         B::negative_phases,
         C::resistivity,
         0.0f,
         {0, 1},
         "1101110",
         "1011110",
         "021",
         "001"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto readings = mask_station();
        EXPECT_EQ(apply_mask_button(readings, c.button, c.choice, c.current), c.changed);
        EXPECT_EQ(digits_of(readings[0].flags[1]), c.rho1);
        EXPECT_EQ(digits_of(readings[0].flags[2]), c.phase1);
        EXPECT_EQ(digits_of(readings[1].flags[1]), c.rho2);
        EXPECT_EQ(digits_of(readings[1].flags[2]), c.phase2);
    }
}

TEST(MaskRules, SinglePrecisionBoundsAroundEightHertz) {
    struct Row {
        MaskButton button;
        float f;
        bool holds;
    } const rows[] = {
        {MaskButton::clear_at, 8.0f, true},
        {MaskButton::clear_at, 8.00009f, true},
        {MaskButton::clear_at, 7.99991f, true},
        {MaskButton::clear_at, 8.001f, false},
        {MaskButton::clear_at, 7.999f, false},
        // 8.0001 as a double is below 8.0001f; rounded to single it is not.
        {MaskButton::clear_up_to, 8.0001f, true},
        {MaskButton::clear_up_to, 8.0002f, false},
        {MaskButton::reset_from, 7.9999f, true},
        {MaskButton::reset_from, 7.9998f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(r.button) << " f " << r.f);
        EXPECT_EQ(frequency_rule_holds(r.button, r.f, 8.0f), r.holds);
    }
}

struct ClipCase {
    const char* name;
    ClipSide side;
    FlagChoice choice;
    std::int64_t count;
    bool changed;
    std::vector<std::string> rho, phase;  // flags of repeats 1..R afterwards
};

// Five repeats over three points. Point 1: five distinct values everywhere.
// Point 2: repeat 3's resistivity already masked. Point 3: repeat 5 has no
// phase value, and repeat 2 is a shorter reading without a third point.
std::vector<EditedReading> five_repeats() {
    const float m = missing_single;
    std::vector<EditedReading> r;
    r.push_back(reading(2, {1, 2, 4}, {10, 10, 10}, {10, 10, 10}, "111", "111"));
    r.push_back(reading(3, {1, 2}, {50, 50}, {50, 50}, "11", "11"));
    r.push_back(reading(4, {1, 2, 4}, {30, 30, 30}, {30, 30, 30}, "101", "111"));
    r.push_back(reading(5, {1, 2, 4}, {20, 20, 20}, {20, 20, 20}, "111", "111"));
    r.push_back(reading(6, {1, 2, 4}, {40, 40, 40}, {40, 40, m}, "111", "111"));
    return r;
}

TEST(OutlierClipping, FiveRepeats) {
    using S = ClipSide;
    using C = FlagChoice;
    const ClipCase cases[] = {
        // Only where all five qualify (5 > 4): the two largest and the two
        // smallest go, the middle one stays. Point 2's resistivity and
        // point 3 have four candidates and stay.
        {"Both 2 All",
         S::both,
         C::both,
         2,
         true,
         {"011", "01", "101", "011", "011"},
         {"001", "00", "111", "001", "001"}},
        {"Both 2 Res leaves the phases",
         S::both,
         C::resistivity,
         2,
         true,
         {"011", "01", "101", "011", "011"},
         {"111", "11", "111", "111", "111"}},
        {"Top 4 clips only with five candidates",
         S::top,
         C::both,
         4,
         true,
         {"111", "01", "001", "011", "011"},
         {"111", "00", "001", "001", "001"}},
        {"Bottom 1 at every point with two candidates or more",
         S::bottom,
         C::phase,
         1,
         true,
         {"111", "11", "101", "111", "111"},
         {"000", "11", "111", "111", "111"}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto repeats = five_repeats();
        EXPECT_EQ(clip_outliers(repeats, c.side, c.choice, c.count, true), c.changed);
        for (size_t r = 0; r < repeats.size(); ++r) {
            SCOPED_TRACE(r + 1);
            EXPECT_EQ(digits_of(repeats[r].flags[1]), c.rho[r]);
            EXPECT_EQ(digits_of(repeats[r].flags[2]), c.phase[r]);
        }
    }
}

TEST(OutlierClipping, OnlyReadingsInUseTakePart) {
    auto repeats = five_repeats();
    repeats[0].use_resistivity = false;
    repeats[3].use_reading = false;
    // At most three resistivity and four phase candidates (repeat 1's
    // phase still counts): not more than the four that Both 2 clips.
    EXPECT_FALSE(clip_outliers(repeats, ClipSide::both, FlagChoice::both, 2, true));
    EXPECT_EQ(digits_of(repeats[0].flags[2]), "111");
    EXPECT_TRUE(clip_outliers(repeats, ClipSide::top, FlagChoice::resistivity, 2, true));
    // Point 1 candidates 50 (2), 30 (3), 40 (5): the two largest go.
    EXPECT_EQ(digits_of(repeats[0].flags[1]), "111");
    EXPECT_EQ(digits_of(repeats[1].flags[1]), "01");
    EXPECT_EQ(digits_of(repeats[2].flags[1]), "101");
    EXPECT_EQ(digits_of(repeats[3].flags[1]), "111");
    EXPECT_EQ(digits_of(repeats[4].flags[1]), "011");
}

TEST(OutlierClipping, EqualValuesKeepTheOrderOfTheRepeats) {
    const auto three = [](float a, float b, float c) {
        return std::vector<EditedReading>{reading(2, {1}, {a}, {a}, "1", "1"),
                                          reading(3, {1}, {b}, {b}, "1", "1"),
                                          reading(4, {1}, {c}, {c}, "1", "1")};
    };
    auto top = three(3, 7, 7);
    EXPECT_TRUE(clip_outliers(top, ClipSide::top, FlagChoice::resistivity, 1, true));
    EXPECT_EQ(top[0].flags[1][0], 1);
    EXPECT_EQ(top[1].flags[1][0], 1);
    EXPECT_EQ(top[2].flags[1][0], 0);
    auto bottom = three(3, 3, 7);
    EXPECT_TRUE(clip_outliers(bottom, ClipSide::bottom, FlagChoice::resistivity, 1, true));
    EXPECT_EQ(bottom[0].flags[1][0], 0);
    EXPECT_EQ(bottom[1].flags[1][0], 1);
}

TEST(OutlierClipping, CountAgainstTheRepeats) {
    struct Row {
        ClipSide side;
        std::int64_t count;
        int repeats;
        bool fits;
    } const rows[] = {
        {ClipSide::top, 5, 5, false},    {ClipSide::top, 4, 5, true},
        {ClipSide::bottom, 1, 1, false}, {ClipSide::both, 2, 5, true},
        {ClipSide::both, 2, 4, false},   {ClipSide::both, 3, 5, false},
        {ClipSide::top, 1, 0, false},    {ClipSide::both, 1000000000000000, 5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(r.side) << " N " << r.count << " R " << r.repeats);
        EXPECT_EQ(clip_count_fits(r.side, r.count, r.repeats), r.fits);
    }
}

TEST(EditInputs, FrequencyAndClipCountTexts) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Frequency {
        const char* text;
        const QLocale& locale;
        std::optional<float> value;
    } const frequencies[] = {
        {"8", english, 8.0f},
        {"  316.2000 ", english, 316.2f},
        // The program writes the box with a point whatever the locale.
        {"316.2000", german, 316.2f},
        {"8,5", german, 8.5f},
        {"1.000", german, 1.0f},
        {"8,5", english, std::nullopt},
        {"1,000", english, std::nullopt},
        {"", english, std::nullopt},
        {"abc", english, std::nullopt},
        {"8 Hz", english, std::nullopt},
        {"0", english, std::nullopt},
        {"-1", english, std::nullopt},
        {"1e-50", english, std::nullopt},  // 0 in single precision
        {"1e50", english, std::nullopt},   // beyond single precision
        {"inf", english, std::nullopt},
    };
    for (const Frequency& f : frequencies) {
        SCOPED_TRACE(::testing::Message()
                     << '"' << f.text << "\" " << f.locale.name().toStdString());
        EXPECT_EQ(mask_frequency(QString::fromLatin1(f.text), f.locale), f.value);
    }
    struct Count {
        const char* text;
        std::optional<std::int64_t> value;
    } const counts[] = {
        {"2", 2},
        {" 2.5 ", 2},
        {"3.5", 4},
        {"0.6", 1},
        {"1e3", 1000},
        {"0.5", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"two", std::nullopt},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clip_count(QString::fromLatin1(c.text), english), c.value);
    }
}

}  // namespace
