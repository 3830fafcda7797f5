// Averaging, merging and frequency matching on plain values.
#include "reduction/reduction_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "display_data/outlier_clipping.h"
#include "survey_db/frequency_match.h"

using namespace reduction;

namespace {

// A sounding with resistivity and phase per frequency; every other field
// gets a value derived from the resistivity so that it can be traced.
ReadingValues make(std::vector<float> f, std::vector<float> res, std::vector<float> phase) {
    ReadingValues s = empty_reading(static_cast<int>(f.size()));
    s.frequencies = f;
    for (int i = 0; i < s.count; ++i) {
        s.value(i, fld_res) = res[i];
        s.value(i, fld_phase) = phase[i];
        for (int b = fld_res_err; b <= fields_per_frequency; ++b) s.value(i, b) = res[i] + b;
        s.flag(i, flag_res) = 1;
        s.flag(i, flag_phase) = 1;
    }
    return s;
}

}  // namespace

TEST(FrequencyMatch, RelativeToleranceBoundaries) {
    // Exactly representable single-precision values either side of 1e-5.
    struct Case {
        float a, b;
        bool same;
    } cases[] = {
        {8.0f, 8.0f, true},
        {8.0f, 8.00004f, true},                       // 5e-6
        {8.0f, 8.0001f, false},                       // 1.25e-5
        {65536.0f, 65536.5f, true},                   // 7.6e-6
        {65536.0f, 65537.0f, false},                  // 1.53e-5
        {1.0f, 1.0f + 83.0f * 1.1920929e-7f, true},   // 83 ulp = 9.89e-6
        {1.0f, 1.0f + 85.0f * 1.1920929e-7f, false},  // 85 ulp = 1.01e-5
        {0.001f, 0.001000005f, true},                 // 5e-6
        {0.001f, 0.00100002f, false},                 // 2e-5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_frequency(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(same_frequency(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

TEST(FrequencyMatch, FindsNearestWithinTolerance) {
    const std::vector<float> list{1.0f, 8.0f, 16.0f, 1024.0f};
    EXPECT_EQ(find_frequency(list, 1.0f), 0);
    EXPECT_EQ(find_frequency(list, 1024.0f), 3);
    EXPECT_EQ(find_frequency(list, 7.99996f), 1);
    EXPECT_EQ(find_frequency(list, 16.0001f), 2);
    EXPECT_EQ(find_frequency(list, 12.0f), -1);
    EXPECT_EQ(find_frequency(list, 0.5f), -1);
    EXPECT_EQ(find_frequency(list, 4096.0f), -1);
    EXPECT_EQ(find_frequency(std::vector<float>{}, 1.0f), -1);

    std::vector<float> kept;
    const std::vector<float> raw{1.0f, 8.0f, 8.00004f, 16.0f, 16.0f};
    EXPECT_EQ(collapse_frequencies(raw, kept), (std::vector<int>{0, 1, 1, 2, 2}));
    EXPECT_EQ(kept, (std::vector<float>{1.0f, 8.0f, 16.0f}));
}

TEST(Averaging, DocumentedExampleMeanAndDeviation) {
    // 100, 110, 120: mean 110, population deviation sqrt(200/3) (hand
    // calculation: deviations -10, 0, 10, squares sum 200, over 3).
    const std::vector<float> axis{10.0f};
    ReadingValues a = make({10}, {100}, {40}), b = make({10}, {110}, {45}),
                  c = make({10}, {120}, {50});
    const std::vector<RepeatInput> in{{&a}, {&b}, {&c}};
    const AverageResult r = average_repeats(axis, in, true);
    ASSERT_EQ(r.used_readings, 3);
    ASSERT_EQ(r.values.count, 1);
    const double dev = std::sqrt(200.0 / 3.0);  // 8.16497
    EXPECT_NEAR(r.values.value(0, fld_res), 110.0, 1e-4);
    EXPECT_NEAR(r.values.value(0, fld_res_err), dev, 1e-4);
    EXPECT_NEAR(r.values.value(0, fld_res_all), 110.0, 1e-4);
    EXPECT_NEAR(r.values.value(0, fld_res_all_err), dev, 1e-4);
    EXPECT_NEAR(r.values.value(0, fld_phase), 45.0, 1e-5);
    EXPECT_NEAR(r.values.value(0, fld_phase_err), std::sqrt(50.0 / 3.0), 1e-5);
    // Fields 9-20 are plain means: (res + b) averaged = 110 + b.
    for (int b = fld_first_other; b <= fields_per_frequency; ++b)
        EXPECT_NEAR(r.values.value(0, b), 110.0 + b, 1e-4) << "field " << b;
    EXPECT_EQ(r.values.flag(0, flag_res), 1);
    EXPECT_EQ(r.values.flag(0, flag_phase), 1);
}

TEST(Averaging, SumsKeptInDoublePrecision) {
    // Three large resistivities with a small spread: in single-precision
    // sums of squares (ulp 2048 near 3e10) the deviation is lost. Expected
    // values: two-pass mean and deviation of the single-precision inputs,
    // computed here in double; tolerance 1e-3 (single rounding of the mean
    // near 1e5 is 0.004 ulp / 2).
    const float v[3] = {100000.1f, 100000.2f, 100000.3f};
    const double mean = (double(v[0]) + v[1] + v[2]) / 3.0;
    double ss = 0;
    for (float x : v) ss += (x - mean) * (x - mean);
    const double dev = std::sqrt(ss / 3.0);  // about 0.0798

    const std::vector<float> axis{1.0f};
    ReadingValues a = make({1}, {v[0]}, {1}), b = make({1}, {v[1]}, {1}),
                  c = make({1}, {v[2]}, {1});
    const std::vector<RepeatInput> in{{&a}, {&b}, {&c}};
    const AverageResult r = average_repeats(axis, in, true);
    EXPECT_NEAR(r.values.value(0, fld_res), mean, 4e-3);
    EXPECT_NEAR(r.values.value(0, fld_res_err), dev, 1e-3);
}

TEST(Averaging, MasksFlagsMissingValuesAndAxisMatching) {
    // Axis 1, 2, 4, 8. Reading a: 1, 2, 4 (2 masked for resistivity);
    // reading b: 1, 2.00001 (same frequency as 2), 8 with its resistivity
    // switched off as a whole; reading c switched off; reading d holds 3,
    // which is not on the axis.
    const std::vector<float> axis{1.0f, 2.0f, 4.0f, 8.0f};
    ReadingValues a = make({1, 2, 4}, {10, 20, missing}, {30, 40, missing});
    a.flag(1, flag_res) = 0;
    ReadingValues b = make({1, 2.00001f, 8}, {14, 26, 80}, {34, 44, 60});
    ReadingValues c = make({1, 2, 4, 8}, {1000, 1000, 1000, 1000}, {1, 1, 1, 1});
    ReadingValues d = make({3}, {5}, {5});
    const std::vector<RepeatInput> in{{&a}, {&b, true, false, true}, {&c, false}, {&d}};
    const AverageResult r = average_repeats(axis, in, true);
    ASSERT_EQ(r.used_readings, 3);
    ASSERT_EQ(r.values.count, 4);
    EXPECT_EQ(r.values.frequencies, axis);
    const ReadingValues& s = r.values;
    // 1 Hz: resistivity only from a (b's are off), phase mean of 30 and 34.
    EXPECT_FLOAT_EQ(s.value(0, fld_res), 10.0f);
    EXPECT_FLOAT_EQ(s.value(0, fld_res_err), 0.0f);
    EXPECT_FLOAT_EQ(s.value(0, fld_phase), 32.0f);
    EXPECT_FLOAT_EQ(s.value(0, fld_phase_err), 2.0f);
    // Unmasked statistics take b's resistivity although it is switched off.
    EXPECT_FLOAT_EQ(s.value(0, fld_res_all), 12.0f);
    EXPECT_FLOAT_EQ(s.value(0, fld_res_all_err), 2.0f);
    // 2 Hz: a's resistivity masked, b's switched off: none usable.
    EXPECT_EQ(s.value(1, fld_res), missing);
    EXPECT_EQ(s.value(1, fld_res_err), missing);
    EXPECT_EQ(s.flag(1, flag_res), 0);
    EXPECT_EQ(s.flag(1, flag_phase), 1);
    EXPECT_FLOAT_EQ(s.value(1, fld_res_all), 23.0f);
    EXPECT_FLOAT_EQ(s.value(1, fld_phase), 42.0f);
    // 4 Hz: only missing values (a's other fields are missing too): fields
    // 1-4 missing, every other field zero.
    EXPECT_EQ(s.value(2, fld_res), missing);
    EXPECT_EQ(s.value(2, fld_phase), missing);
    EXPECT_EQ(s.value(2, fld_res_all), 0.0f);
    EXPECT_EQ(s.value(2, fld_phase_all_err), 0.0f);
    EXPECT_EQ(s.value(2, fld_first_other), 0.0f);
    EXPECT_EQ(s.flag(2, flag_res), 0);
    EXPECT_EQ(s.flag(2, flag_phase), 0);
    // 8 Hz: held by b alone, whose resistivity is off.
    EXPECT_EQ(s.value(3, fld_res), missing);
    EXPECT_FLOAT_EQ(s.value(3, fld_phase), 60.0f);
    EXPECT_FLOAT_EQ(s.value(3, fld_res_all), 80.0f);
    EXPECT_FLOAT_EQ(s.value(3, 13), 93.0f);  // field 13: 80 + 13
}

TEST(Averaging, SwitchedOffOrEmptyFirstEventDoesNotSuppressTheRest) {
    const std::vector<float> axis{1.0f, 2.0f};
    ReadingValues empty;
    ReadingValues off = make({1, 2}, {1, 1}, {1, 1});
    ReadingValues a = make({1, 2}, {10, 20}, {30, 40});
    ReadingValues b = make({1, 2}, {30, 40}, {50, 60});
    for (const ReadingValues* first : {&empty, &off}) {
        const std::vector<RepeatInput> in{{first, first == &empty}, {&a}, {&b}};
        const AverageResult r = average_repeats(axis, in, true);
        ASSERT_EQ(r.values.count, 2);
        EXPECT_FLOAT_EQ(r.values.value(0, fld_res), 20.0f);
        EXPECT_FLOAT_EQ(r.values.value(1, fld_phase), 50.0f);
    }
    // Nothing in use: nothing averaged.
    const std::vector<RepeatInput> none{{&a, false}, {&b, false}};
    const AverageResult r = average_repeats(axis, none, true);
    EXPECT_EQ(r.used_readings, 0);
    EXPECT_EQ(r.values.count, 0);
}

TEST(Merging, OffsetsOverlapAndFieldsFromHighestRate) {
    // Low rate: 1, 2, 4 Hz with offsets 2 and +5; high rate: 4.00002 (the
    // same frequency as 4), 8, 16 with offsets 1 and 0.
    ReadingValues low = make({1, 2, 4}, {10, 20, 30}, {40, 41, 42});
    ReadingValues high = make({4.00002f, 8, 16}, {50, 60, 70}, {50, 51, 52});
    const std::vector<RateInput> rates{{&low, true, true, true, 2.0f, 5.0f}, {&high}};
    const ReadingValues m = merge_rates(rates, true);
    ASSERT_EQ(m.count, 5);
    EXPECT_EQ(m.frequencies, (std::vector<float>{1, 2, 4, 8, 16}));
    EXPECT_FLOAT_EQ(m.value(0, fld_res), 20.0f);    // 10 x 2
    EXPECT_FLOAT_EQ(m.value(0, fld_phase), 45.0f);  // 40 + 5
    // 4 Hz: (30 x 2 + 50) / 2 = 55; (42 + 5 + 50) / 2 = 48.5.
    EXPECT_FLOAT_EQ(m.value(2, fld_res), 55.0f);
    EXPECT_FLOAT_EQ(m.value(2, fld_phase), 48.5f);
    // Fields 3-20 of the shared frequency from the higher rate (50 + b).
    for (int b = fld_res_err; b <= fields_per_frequency; ++b)
        EXPECT_FLOAT_EQ(m.value(2, b), 50.0f + b) << "field " << b;
    EXPECT_FLOAT_EQ(m.value(4, fld_res), 70.0f);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.flag(i, flag_res), 1);
        EXPECT_EQ(m.flag(i, flag_phase), 1);
    }
}

TEST(Merging, RatesAndValuesThatTakeNoPart) {
    ReadingValues low = make({1, 4}, {10, 30}, {40, 42});
    ReadingValues mid = make({0.5f, 2, 4}, {7, 8, 9}, {1, 2, 3});
    ReadingValues high = make({4, 8}, {50, 60}, {50, 51});
    high.flag(0, flag_res) = 0;  // 4 Hz resistivity masked in the high rate
    // A switched-off rate adds nothing, not even its frequencies; a rate with
    // resistivities off adds its frequencies and phases; a zero offset is 1.
    const std::vector<RateInput> rates{
        {&low, true, true, true, 0.0f, 0.0f}, {&mid, false}, {&high, true, false, true}};
    const ReadingValues m = merge_rates(rates, true);
    EXPECT_EQ(m.frequencies, (std::vector<float>{1, 4, 8}));
    EXPECT_FLOAT_EQ(m.value(1, fld_res), 30.0f);    // low rate alone
    EXPECT_FLOAT_EQ(m.value(1, fld_phase), 46.0f);  // (42 + 50) / 2
    EXPECT_EQ(m.value(2, fld_res), missing);
    EXPECT_EQ(m.flag(2, flag_res), 0);
    EXPECT_FLOAT_EQ(m.value(2, fld_phase), 51.0f);
    EXPECT_FLOAT_EQ(m.value(1, fld_res_err), 53.0f);  // from the high rate: 50 + 3

    // Frequencies of a later rate below, between and above the list.
    ReadingValues a = make({2, 8}, {1, 1}, {1, 1});
    ReadingValues b = make({1, 4, 16}, {1, 1, 1}, {1, 1, 1});
    const std::vector<RateInput> two{{&a}, {&b}};
    EXPECT_EQ(merge_rates(two, true).frequencies, (std::vector<float>{1, 2, 4, 8, 16}));

    // Every rate off: nothing merged.
    const std::vector<RateInput> off{{&a, false}, {&b, true, false, false}};
    EXPECT_EQ(merge_rates(off, true).count, 0);
}

TEST(CarryMask, RemapsByFrequencyNotPosition) {
    ReadingValues stored = make({1, 10, 100}, {1, 1, 1}, {1, 1, 1});
    stored.mask = {1, 0, 0, 1, 0, 0};  // user masks at 1 (phase), 10 (res), 100 (both)
    // A new lowest frequency shifts every position; 10.00005 is still 10.
    ReadingValues fresh = make({0.5f, 1, 10.00005f, 100}, {1, 1, 1, 1}, {1, 1, 1, 1});
    fresh.flag(0, flag_phase) = 0;  // derived flag of the new frequency stays
    EXPECT_EQ(carry_mask(stored, fresh), (std::vector<int32_t>{1, 0, 1, 0, 0, 1, 0, 0}));
    // Same count, different frequencies: only the shared one is carried.
    ReadingValues same_count = make({1, 20, 200}, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(carry_mask(stored, same_count), (std::vector<int32_t>{1, 0, 1, 1, 1, 1}));
}

TEST(BlankValues, MarksARecordWithoutInputs) {
    ReadingValues s = make({1, 2}, {10, 20}, {1, 2});
    EXPECT_FALSE(is_blanked(s));
    blank_values(s);
    EXPECT_TRUE(is_blanked(s));
    EXPECT_EQ(s.frequencies, (std::vector<float>{1, 2}));
    EXPECT_FALSE(is_blanked(ReadingValues{}));
}

// ---- phases of several readings ---------------------------------------------

namespace {

// The circular mean of angles in degrees (the direction of the sum of their
// unit vectors) and their spread: the population deviation of each angle's shortest difference from
// that mean.
struct Circular {
    double mean, spread;
};
// A stored mean: within the stored range and, as an angle, within `tol` of
// `want` (a mean at the fold itself may round to either end of the range).
::testing::AssertionResult same_angle(double got, double want, double tol = 1e-4) {
    if (!(got >= -90.0 && got < 270.0))
        return ::testing::AssertionFailure() << got << " lies outside -90 up to 270";
    if (std::fabs(std::remainder(got - want, 360.0)) > tol)
        return ::testing::AssertionFailure() << got << " is not " << want;
    return ::testing::AssertionSuccess();
}
Circular circular(const std::vector<float>& phases) {
    const double rad = std::numbers::pi / 180.0;
    double s = 0, c = 0;
    for (float p : phases) {
        s += std::sin(p * rad);
        c += std::cos(p * rad);
    }
    const double mean = std::atan2(s, c) / rad;
    double sq = 0;
    for (float p : phases) {
        const double d = std::remainder(p - mean, 360.0);
        sq += d * d;
    }
    return {mean, std::sqrt(sq / phases.size())};
}

}  // namespace

// Repeats whose phases lie either side of the fold of the stored range (a
// phase below -90 is stored 360 higher, so -99.8 is stored as 260.2) are
// combined as angles: the average (fields 2 and 4, and 6 and 8), the merge
// of sample rates and the outlier clipping all take them so. The mean and
// spread equal the circular ones. (Averaged as numbers, -83.7 and 260.2 gave
// 88.2, 180 degrees off both.)
TEST(Phases, RepeatsEitherSideOfTheFoldAreAveragedAsAngles) {
    struct Case {
        const char* name;
        std::vector<float> stored;  // the phases as stored, repeat 1 first
    } const cases[] = {
        {"two across -90", {-83.7f, 260.2f}},
        {"two across -90, the folded one first", {260.2f, -83.7f}},
        {"three across -90", {-85.0f, 267.75f, 260.5f}},  // -85, -92.25, -99.5
        {"three across -90, mean at the fold", {-80.0f, 260.0f, -90.0f}},
        {"two across 270", {265.0f, -85.0f}},            // 265 and 275
        {"three across 270", {262.0f, -90.0f, -82.0f}},  // 262, 270, 278
        {"far from the fold", {40.0f, 50.0f, 45.0f}},
    };
    const std::vector<float> axis{10.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Circular want = circular(c.stored);
        std::vector<ReadingValues> readings;
        for (float p : c.stored) readings.push_back(make({10}, {100}, {p}));
        std::vector<RepeatInput> repeats;
        std::vector<RateInput> rates;
        for (const auto& r : readings) {
            repeats.push_back({&r, true, true, true});
            rates.push_back({&r, true, true, true, 1.0f, 0.0f});
        }
        const AverageResult avg = average_repeats(axis, repeats, true);
        ASSERT_EQ(avg.values.count, 1);
        EXPECT_TRUE(same_angle(avg.values.value(0, fld_phase), want.mean));
        EXPECT_NEAR(avg.values.value(0, fld_phase_err), want.spread, 1e-4);
        EXPECT_TRUE(same_angle(avg.values.value(0, fld_phase_all), want.mean));
        EXPECT_NEAR(avg.values.value(0, fld_phase_all_err), want.spread, 1e-4);
        const ReadingValues merged = merge_rates(rates, true);
        ASSERT_EQ(merged.count, 1);
        EXPECT_TRUE(same_angle(merged.value(0, fld_phase), want.mean));

        // Clipping ranks the phases as the averaging takes them: "Top"
        // masks the repeat furthest above the circular mean, "Bottom" the
        // one furthest below it.
        if (c.stored.size() < 3) continue;
        size_t top = 0, bottom = 0;
        for (size_t k = 1; k < c.stored.size(); ++k) {
            auto off = [&](size_t j) { return std::remainder(c.stored[j] - want.mean, 360.0); };
            if (off(k) > off(top)) top = k;
            if (off(k) < off(bottom)) bottom = k;
        }
        for (const auto side : {display_data::ClipSide::top, display_data::ClipSide::bottom}) {
            std::vector<display_data::EditedReading> edited;
            for (float p : c.stored) {
                display_data::EditedReading e;
                e.use_reading = e.use_resistivity = e.use_phase = true;
                e.frequencies = {10};
                e.resistivities = {100};
                e.phases = {p};
                e.flags[1] = e.flags[2] = {1};
                edited.push_back(e);
            }
            EXPECT_TRUE(display_data::clip_outliers(edited, side, display_data::FlagChoice::phase,
                                                    1, true));
            const size_t clipped = side == display_data::ClipSide::top ? top : bottom;
            for (size_t k = 0; k < edited.size(); ++k)
                EXPECT_EQ(edited[k].flags[2][0], k == clipped ? 0 : 1) << "repeat " << k + 1;
        }
    }
}

// Field 2 of "QP" readings (EM1DFM data) is no angle: it is averaged and
// merged as it stands.
TEST(Phases, QuadratureValuesAreNoAngles) {
    EXPECT_TRUE(phase_is_angle("ExHy"));
    EXPECT_FALSE(phase_is_angle("QP"));
    const std::vector<float> axis{10.0f};
    const ReadingValues a = make({10}, {100}, {-83.7f}), b = make({10}, {100}, {260.2f});
    const RepeatInput repeats[] = {{&a, true, true, true}, {&b, true, true, true}};
    const AverageResult avg = average_repeats(axis, repeats, false);
    EXPECT_NEAR(avg.values.value(0, fld_phase), 88.25, 1e-4);
    EXPECT_NEAR(avg.values.value(0, fld_phase_err), 171.95, 1e-4);
    const RateInput rates[] = {{&a, true, true, true, 1.0f, 0.0f},
                               {&b, true, true, true, 1.0f, 0.0f}};
    EXPECT_NEAR(merge_rates(rates, false).value(0, fld_phase), 88.25, 1e-4);
}
