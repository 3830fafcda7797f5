// Numeric, search and colour helpers: bisection searches over sorted arrays,
// the phase difference across the wrap at a full turn, a four-quadrant arc
// tangent, logarithms of magnitudes, round axis steps for graph scales and
// the colours of graph series.
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

namespace base {

namespace detail {

template <class V>
constexpr bool is_text_v = std::is_convertible_v<const V&, QString> && !std::is_arithmetic_v<V>;

}  // namespace detail

// Bisection search of a sorted array for an element equal to `value`.
//
// `array` is any indexable container (std::vector, std::span, QList, C
// array); its first element has the number `lower_bound`, and every index
// below (start, end, the result) is in that numbering. `order` 0 or more:
// ascending, negative: descending. `start` < 0: from the first element; `end`
// < 0 or below `start`: to the last. Start and end are kept inside the array.
// Texts compare by code; with `exact_case` off they are compared upper-cased;
// with `prefix_match` on an element matches when its first characters equal
// the value (case-sensitive). Numbers compare by value, so float elements and
// a float value compare exactly.
//
// Returns the index of a matching element, or -1. `index` holds the last
// element probed (-1 when the range is empty).
template <class Array, class V>
int binary_search(const Array& array, const V& value, int& index, int order = 1, int start = -1,
                  int end = -1, bool exact_case = false, bool prefix_match = false,
                  int lower_bound = 0) {
    index = -1;
    const int n = static_cast<int>(std::size(array));
    if (n <= 0) return -1;
    const int first = lower_bound;
    const int last = lower_bound + n - 1;
    int lower = start < 0 ? first : start;
    int upper = (end < 0 || end < start) ? last : end;
    lower = std::clamp(lower, first, last);
    upper = std::clamp(upper, first, last);
    if (lower > upper) return -1;

    constexpr bool text_mode = detail::is_text_v<V>;
    [[maybe_unused]] QString text_value;
    [[maybe_unused]] QString upper_value;
    if constexpr (text_mode) {
        text_value = QString(value);
        upper_value = text_value.toUpper();
    }

    for (;;) {
        const int mid = (lower + upper) / 2;
        index = mid;
        const auto& element = array[static_cast<std::size_t>(mid - first)];
        bool greater = false;
        bool less = false;
        if constexpr (text_mode) {
            const QString e(element);
            // The element and the value as they are ordered: upper-cased
            // unless the case must match.
            const QString key = exact_case ? e : e.toUpper();
            const QString& wanted = exact_case ? text_value : upper_value;
            const bool match =
                prefix_match ? e.left(text_value.size()) == text_value : key == wanted;
            if (match) return mid;
            greater = key > wanted;
            less = key < wanted;
        } else {
            if (element == value) return mid;
            greater = element > value;
            less = element < value;
        }
        if (upper == lower + 1) {
            lower = upper;  // the upper end is probed once more
            continue;
        }
        if (mid == lower) return -1;
        if (order >= 0 ? greater : less)
            upper = mid;
        else
            lower = mid;
    }
}

// Bisection search of the ascending single-precision values numbered
// lower_bound .. lower_bound + n - 1 for one within `tolerance` (strictly)
// of `value`. Returns its index, or -1; then `index` holds the last upper
// bound of the search: the first element above the value when the value lies
// between two elements, the last element for a value above it, the second for
// a value below the first. n is kept to the array's size; n < 1 gives -1 with
// index -1.
int search_sorted_within_tolerance(float value, int n, std::span<const float> array, int& index,
                                   float tolerance, int lower_bound = 0);

// a - b for phases in milliradians; when the signs differ and either phase
// is a quarter turn (1571) or more, the difference is taken across the wrap
// at a full turn (6283.185).
float phase_difference(float a, float b);

// The angle of the vector (x, y) in radians, greater than -pi and at most pi.
// An x of exactly 0 is first replaced by 1e-9, also in the caller's variable.
template <class Y, class X>
requires std::is_arithmetic_v<Y> && std::is_floating_point_v<X>
double arctan2(Y y, X& x) {
    constexpr double pi = 3.14159265358979;
    if (x == 0) x = static_cast<X>(1e-9);
    const double yd = static_cast<double>(y);
    const double xd = static_cast<double>(x);
    const double t = std::atan(std::fabs(yd) / std::fabs(xd));
    const auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
    double r = (sign(yd) * t - pi / 2) * sign(xd) + pi / 2;
    if (r > pi) r -= 6.28318530717958;
    return r;
}

// The base-10 logarithm of |value| as a single; 0 for 0.
template <class T>
requires std::is_arithmetic_v<T>
float log10_magnitude(T value) {
    const double a = std::fabs(static_cast<double>(value));
    return a > 0 ? static_cast<float>(std::log10(a)) : 0.0f;
}

template <class T>
T max_value(const T& a, const T& b) {
    return a > b ? a : b;
}
template <class T>
T min_value(const T& a, const T& b) {
    return a < b ? a : b;
}
inline std::int32_t min_long(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

// A round step for a graph axis from minimum to maximum with at most
// `max_steps` intervals: the smallest of 1, 1.2, 1.5, 2, 3, 5, 6, 8 times a
// power of ten that divides the range into max_steps or fewer intervals, and
// the axis limits rounded outwards to whole steps. When the maximum is not
// above the minimum, step := 1 and the axis limits are left as they were.
// A max_steps below 1 counts as 1.
void nice_axis_interval(float minimum, float maximum, int max_steps, float& step,
                        float& axis_minimum, float& axis_maximum);

// The colour (red + 256 green + 65536 blue) of graph series number `index`;
// the table repeats every 16 series, series 1 is red.
std::int32_t colour_for_index(int index);
inline void colour_for_index(int index, std::int32_t& colour) { colour = colour_for_index(index); }

}  // namespace base
