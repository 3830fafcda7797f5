/*
 * Searches sorted readings, compares phases, chooses axis steps and gives series colours. The
 * functions are independent of one another and keep no state; results beyond the return value go
 * out through reference parameters. The axis function shares round_half_even with the number
 * conversions.
 */
#include "base/numeric_helpers.h"

#include "base/number_format.h"
#include "outside/units.h"

namespace base {

// With {10, 20, 30, 40}, value 25 and tolerance 1, the probes are 20, 30, 20 and 30 again, and the
// result is -1 with index 2, the first element above the value.
int search_sorted_within_tolerance(float value, int n, std::span<const float> array, int& index,
                                   float tolerance, int lower_bound) {
    index = -1;
    n = std::min<int>(n, static_cast<int>(array.size()));
    if (n < 1) return -1;
    const int first = lower_bound;
    int lower = first;
    int upper = first + n - 1;
    for (;;) {
        const int mid = (lower + upper) / 2;
        index = mid;
        const float element = array[static_cast<std::size_t>(mid - first)];
        // The difference as a single, as the readings hold their frequencies.
        if (std::fabs(value - element) < tolerance) return mid;
        // With two elements left, the halving lands on the lower one; moving lower up makes the
        // next round probe the upper one, which would otherwise go untested.
        if (upper == lower + 1) {
            lower = upper;
            continue;
        }
        if (mid == lower) {
            index = upper;
            return -1;
        }
        if (value >= element)
            lower = mid;
        else
            upper = mid;
    }
}

float phase_difference(float a, float b) {
    constexpr double quarter_turn = 1571.0;
    constexpr double full_turn = 6283.185;
    double d = static_cast<double>(a) - static_cast<double>(b);
    // For 3000 and -3000 the plain difference is 6000, and a full turn less gives -283.185. For
    // 100 and -100 both lie under a quarter turn, so 200 stands.
    if (static_cast<double>(a) * static_cast<double>(b) < 0 &&
        (std::fabs(a) >= quarter_turn || std::fabs(b) >= quarter_turn))
        d += a > 0 ? -full_turn : full_turn;
    return static_cast<float>(d);
}

void nice_axis_interval(float minimum, float maximum, int max_steps, float& step,
                        float& axis_minimum, float& axis_maximum) {
    step = 1.0f;
    if (!(maximum > minimum)) return;
    const double range = static_cast<double>(maximum - minimum);  // a single, as the limits
    // A range too large for a float also ends here, with step 1 and the axis limits untouched.
    if (!std::isfinite(range) || range <= 0) return;
    const double n = std::max(max_steps, 1);

    // The step is members[i] x 10^k, computed from the series each time so
    // that it carries no error from repeated multiplications.
    static constexpr double members[8] = {1.0, 1.2, 1.5, 2.0, 3.0, 5.0, 6.0, 8.0};
    const auto step_of = [](int i, int k) {
        return static_cast<float>(members[i] * std::pow(10.0, k));
    };
    int i = 0;
    int k = 0;
    float s = 1.0f;
    // Climbs through the series until few enough intervals remain. A range of 97 with 10 steps
    // passes 8 (12.1 intervals) and stops at 10 (9.7).
    while (range / s > n && k < 40) {
        if (++i == 8) {
            i = 0;
            ++k;
        }
        s = step_of(i, k);
    }
    // Goes down for small ranges, and looks at the next smaller step before taking it, so the
    // interval count stays within n. A step that underflows to 0 ends the search.
    while (range / s < n && k > -46) {
        int i2 = i - 1;
        int k2 = k;
        if (i2 < 0) {
            i2 = 7;
            --k2;
        }
        const float smaller = step_of(i2, k2);
        if (!(smaller > 0) || range / smaller > n) break;
        i = i2;
        k = k2;
        s = smaller;
    }
    step = s;

    // Limits on whole steps, moved outwards until they enclose the range. A
    // few moves always suffice; the bound keeps a step below the limits'
    // precision from looping.
    float lo = static_cast<float>(s * round_half_even(minimum / s));
    // Rounding to the nearest step can land inside the range: a minimum of 16 with step 10 gives
    // 20, which one move takes to 10.
    for (int guard = 0; lo > minimum && guard < 8; ++guard) lo -= s;
    float hi = static_cast<float>(s * round_half_even(maximum / s));
    for (int guard = 0; hi < maximum && guard < 8; ++guard) hi += s;
    axis_minimum = lo;
    axis_maximum = hi;
}

std::int32_t colour_for_index(int index) {
    static constexpr int table[16][3] = {
        {0, 127, 255},   {255, 0, 0},   {0, 255, 0},    {0, 0, 255},
        {255, 0, 255},   {64, 64, 0},   {50, 182, 182}, {51, 255, 178},
        {128, 128, 128}, {0, 0, 255},   {0, 255, 0},    {0, 255, 255},
        {255, 0, 0},     {255, 0, 255}, {255, 167, 0},  {255, 127, 0},
    };
    // The remainder of a negative index is negative in C++, so 16 is added and the remainder taken
    // again: -1 becomes 15. The table repeats some colours; 1 and 12 are the same red.
    const int k = ((index % 16) + 16) % 16;
    return static_cast<std::int32_t>(outside::rgb(table[k][0], table[k][1], table[k][2]));
}

}  // namespace base
