#include "base/numeric_helpers.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace {

TEST(BinarySearch, NumbersAscendingAndDescending) {
    // Elements numbered from 1, as in the old program's arrays.
    const std::vector<double> asc{10, 20, 30, 40};
    struct {
        double value;
        int result;
    } cases[] = {
        {30, 3}, {25, -1}, {40, 4}, {10, 1}, {20, 2}, {5, -1}, {45, -1},
    };
    for (const auto& c : cases) {
        int index = 0;
        EXPECT_EQ(base::binary_search(asc, c.value, index, 1, -1, -1, false, false, 1), c.result)
            << c.value;
        if (c.result > 0) {
            EXPECT_EQ(index, c.result);
        }
    }
    const std::vector<float> desc{8.0f, 4.0f, 2.0f, 1.0f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        int index = 0;
        EXPECT_EQ(base::binary_search(desc, desc[i], index, -1), i);
    }
    int index = 0;
    EXPECT_EQ(base::binary_search(desc, 3.0f, index, -1), -1);
    // A sub-range, and bounds outside the array kept inside it.
    EXPECT_EQ(base::binary_search(asc, 10.0, index, 1, 1, 3), -1);  // element 0 is outside
    EXPECT_EQ(base::binary_search(asc, 40.0, index, 1, 2, 99), 3);
    EXPECT_EQ(base::binary_search(std::vector<double>{}, 1.0, index), -1);
    EXPECT_EQ(index, -1);
    // Single precision: exact equality of the stored value.
    const std::vector<float> freqs{0.1f, 1.0f, 10.0f};
    EXPECT_EQ(base::binary_search(freqs, 0.1f, index), 0);
    EXPECT_EQ(base::binary_search(freqs, 0.1, index), -1);  // 0.1 is not 0.1f
}

TEST(BinarySearch, Texts) {
    const QStringList upper{"ABC", "DEF"};
    int index = 0;
    EXPECT_EQ(base::binary_search(upper, QString("abc"), index, 1, -1, -1, false), 0);
    EXPECT_EQ(base::binary_search(upper, QString("abc"), index, 1, -1, -1, true), -1);
    EXPECT_EQ(base::binary_search(upper, QString("DEF"), index, 1, -1, -1, true), 1);
    const QStringList lines{"100N", "200N", "300N", "400S"};
    EXPECT_EQ(base::binary_search(lines, QString("300"), index, 1, -1, -1, false, true), 2);
    EXPECT_EQ(base::binary_search(lines, QString("300n"), index, 1, -1, -1, false, true), -1);
    EXPECT_EQ(base::binary_search(lines, "400s", index), 3);
}

TEST(SearchWithinTolerance, FindsOrPointsAtTheNextElement) {
    const std::vector<float> a{10, 20, 30, 40};
    struct {
        float value;
        float tol;
        int result;
        int index;
    } cases[] = {
        {25, 1, -1, 3},                                        // between 20 and 30: index at 30
        {29.5f, 1, 3, 3}, {30.9f, 1, 3, 3},   {31, 1, -1, 4},  // strictly less than the tolerance
        {45, 1, -1, 4},                                        // above the last
        {5, 1, -1, 2},                                         // below the first of two or more
        {10.5f, 1, 1, 1}, {40, 0.001f, 4, 4},
    };
    for (const auto& c : cases) {
        int index = 0;
        EXPECT_EQ(base::search_sorted_within_tolerance(c.value, 4, a, index, c.tol, 1), c.result)
            << c.value;
        EXPECT_EQ(index, c.index) << c.value;
    }
    int index = 0;
    // n larger than the array is kept to it; n below 1 finds nothing.
    EXPECT_EQ(base::search_sorted_within_tolerance(40, 9, a, index, 1), 3);
    EXPECT_EQ(base::search_sorted_within_tolerance(10, 0, a, index, 1), -1);
    EXPECT_EQ(index, -1);
}

TEST(Angles, PhaseDifferenceAndArctan2) {
    // Hand calculations: 3000 - (-3000) - 6283.185 = -283.185; single precision
    // keeps about 7 digits, so 1e-3 on values near 300.
    struct {
        float a, b, d;
    } phases[] = {
        {3000, -3000, -283.185f}, {100, -100, 200}, {-3000, 3000, 283.185f},
        {1571, -1, -4711.185f},   {1570, -1, 1571}, {2000, 1000, 1000},
        {0, -3000, 3000},
    };
    for (const auto& c : phases) EXPECT_NEAR(base::phase_difference(c.a, c.b), c.d, 1e-3) << c.a;

    constexpr double pi = 3.14159265358979;  // the routine's own value of pi
    struct {
        double y, x, angle;
    } angles[] = {
        {1, -1, 3 * pi / 4}, {-1, -1, -3 * pi / 4}, {0, -1, pi},
        {0, 1, 0},           {1, 1, pi / 4},        {-1, 1, -pi / 4},
    };
    for (const auto& c : angles) {
        double x = c.x;
        // Same formula as atan2 apart from pi's last digits: 1e-12.
        EXPECT_NEAR(base::arctan2(c.y, x), c.angle, 1e-12) << c.y << "," << c.x;
    }
    EXPECT_EQ(
        [] {
            double x = -1;
            return base::arctan2(0.0, x);
        }(),
        3.14159265358979);
    // x = 0 becomes 1e-9: atan(2 / 1e-9) = pi/2 - 5e-10 (series of atan at infinity).
    double x = 0;
    // 1e-14 covers the routine's pi, 3e-15 short of the true value.
    EXPECT_NEAR(base::arctan2(-2.0, x), -(pi / 2 - 5e-10), 1e-14);
    EXPECT_EQ(x, 1e-9);
    float xf = 0;
    base::arctan2(1.0f, xf);
    EXPECT_EQ(xf, 1e-9f);

    EXPECT_EQ(base::log10_magnitude(-1000), 3.0f);
    EXPECT_EQ(base::log10_magnitude(0.0), 0.0f);
    EXPECT_NEAR(base::log10_magnitude(0.02f), -1.69897f, 1e-5);  // log10(2) - 2
    EXPECT_EQ(base::max_value(2.5, -1.0), 2.5);
    EXPECT_EQ(base::min_value(QString("b"), QString("a")), "a");
    EXPECT_EQ(base::min_long(-3, 7), -3);
}

TEST(NiceAxisInterval, StepsAndLimits) {
    // Hand calculations: the smallest member of 1, 1.2, 1.5, 2, 3, 5, 6, 8 x
    // 10^k giving at most n intervals; limits rounded outwards to whole steps.
    // Members are singles: compared to 1e-6 relative.
    struct {
        float lo, hi;
        int n;
        float step, amin, amax;
    } cases[] = {
        {0, 97, 10, 10, 0, 100},        {0, 1, 5, 0.2f, 0, 1},
        {-3.7f, 12.2f, 5, 5, -5, 15},   {0, 97000, 10, 10000, 0, 100000},
        {0, 97, 0, 100, 0, 100},  // fewer than one step counts as one
        {0, 0.5f, 10, 0.05f, 0, 0.5f},  {100, 1300, 5, 300, 0, 1500},  // 1200 / 5 = 240 -> 300
        {1, 2.2f, 4, 0.3f, 0.9f, 2.4f},                                // 1.2 / 4 = 0.3 exactly
    };
    for (const auto& c : cases) {
        float step = 0, amin = -99, amax = -99;
        base::nice_axis_interval(c.lo, c.hi, c.n, step, amin, amax);
        EXPECT_NEAR(step, c.step, 1e-6 * c.step) << c.lo << ".." << c.hi;
        EXPECT_NEAR(amin, c.amin, 1e-6 * std::max(1.0f, std::fabs(c.amin))) << c.lo << ".." << c.hi;
        EXPECT_NEAR(amax, c.amax, 1e-6 * std::max(1.0f, std::fabs(c.amax))) << c.lo << ".." << c.hi;
        EXPECT_LE(amin, c.lo);
        EXPECT_GE(amax, c.hi);
    }
    // An empty or reversed range: step 1 and the limits left as they were.
    for (auto [lo, hi] : {std::pair{5.0f, 5.0f}, std::pair{9.0f, 2.0f}}) {
        float step = 0, amin = -7, amax = 7;
        base::nice_axis_interval(lo, hi, 5, step, amin, amax);
        EXPECT_EQ(step, 1.0f);
        EXPECT_EQ(amin, -7.0f);
        EXPECT_EQ(amax, 7.0f);
    }
    // A range far below the limits' precision still ends.
    float step = 0, amin = 0, amax = 0;
    base::nice_axis_interval(1e7f, 1e7f + 1, 1000, step, amin, amax);
    EXPECT_LE(amin, 1e7f);
    EXPECT_GE(amax, 1e7f + 1);
}

TEST(Colours, SeriesColoursRepeatEvery16) {
    EXPECT_EQ(base::colour_for_index(1), 255);  // red
    EXPECT_EQ(base::colour_for_index(17), 255);
    EXPECT_EQ(base::colour_for_index(14), 255 + 256 * 167);  // orange
    EXPECT_EQ(base::colour_for_index(0), 127 * 256 + 255 * 65536);
    EXPECT_EQ(base::colour_for_index(6), 50 + 256 * 182 + 65536 * 182);
    EXPECT_EQ(base::colour_for_index(-15), base::colour_for_index(1));
    std::int32_t c = 0;
    base::colour_for_index(8, c);
    EXPECT_EQ(c, 128 + 256 * 128 + 65536 * 128);
}

}  // namespace
