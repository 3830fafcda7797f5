// A number's decimal form and its rounding, in plain standard C++: the
// program's number patterns and the Occam2D files (which the numerical
// library writes too) round through the same digits.
#pragma once

#include <string>

namespace base {

// A finite value as decimal digits: value = d1.d2d3... x 10^exp. `digits`
// has no leading or trailing zeros; it is empty for zero.
struct Decimal {
    std::string digits;
    int exp = 0;
    bool negative = false;
    bool zero() const { return digits.empty(); }
};

// The value rounded to `significant` digits (the decimal form that the old
// program's conversions saw: 15 digits for a double, 7 for a float).
Decimal decimal_of(double value, int significant);
Decimal decimal_of_integer(long long value);

// Keeps the first `keep` digits, rounding halves away from zero.
void round_to_digits(Decimal& d, int keep);

// The digit of the decimal at place value 10^place.
char digit_at(const Decimal& d, int place);

// `d` rounded to `decimals` places after the point: its integer digits
// without leading zeros (empty below 1) and exactly `decimals` fraction
// digits. `d` is left rounded.
struct FixedDigits {
    std::string integer;
    std::string fraction;
};
FixedDigits fixed_digits(Decimal& d, int decimals);

// A finite value with `decimals` digits after the point, rounded on its
// 15-significant-digit decimal form, halves away from zero (12.35 gives
// "12.4", 82012.5 gives "82013"); at least one digit before the point, and
// no minus sign on a value that rounds to zero.
std::string fixed_text(double value, int decimals);

}  // namespace base
