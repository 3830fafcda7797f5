/*
 * Rounds numbers on their decimal digits rather than in binary. A value first becomes a Decimal, a
 * digit string with an exponent; round_to_digits shortens it, and fixed_digits reads it out by
 * place value. fixed_text runs the whole chain. Every step that can leave trailing zeros strips
 * them again, since the other functions rely on empty digits meaning zero.
 */
#include "base/decimal_form.h"

#include <charconv>
#include <cmath>

namespace base {

namespace {

void strip_trailing_zeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exp = 0;
}

}  // namespace

Decimal decimal_of(double value, int significant) {
    Decimal d;
    d.negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0) return d;
    char buf[64];
    // One digit stands before the point, hence significant - 1 after it: 1234.5 gives digits
    // "12345" and exp 3.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant - 1);
    const std::string s(buf, r.ptr);  // "d.ddddde+XX"
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    d.exp = std::stoi(s.substr(e + 1));
    strip_trailing_zeros(d);
    return d;
}

Decimal decimal_of_integer(long long value) {
    Decimal d;
    d.negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude.
    unsigned long long m = d.negative ? 0ULL - static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(value);
    if (m == 0) return d;
    d.digits = std::to_string(m);
    d.exp = static_cast<int>(d.digits.size()) - 1;
    strip_trailing_zeros(d);
    return d;
}

void round_to_digits(Decimal& d, int keep) {
    if (d.zero() || keep >= static_cast<int>(d.digits.size())) return;
    // The value is below a tenth of the last kept place, so it cannot round up: 0.04 to no
    // decimals has keep -1.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        // The carry runs left through nines. For 9.96 to one decimal, "99" becomes "00", a 1 goes
        // in front and exp rises to 1, giving 10.0. With keep 0 the loop is skipped and 0.7
        // becomes 1.
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            d.digits[static_cast<std::size_t>(i)] += 1;
        }
    }
    strip_trailing_zeros(d);
}

char digit_at(const Decimal& d, int place) {
    if (d.zero()) return '0';
    const int idx = d.exp - place;
    if (idx < 0 || idx >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(idx)];
}

FixedDigits fixed_digits(Decimal& d, int decimals) {
    round_to_digits(d, d.exp + 1 + decimals);
    FixedDigits out;
    if (!d.zero())
        for (int place = d.exp; place >= 0; --place) out.integer += digit_at(d, place);
    for (int k = 1; k <= decimals; ++k) out.fraction += digit_at(d, -k);
    return out;
}

std::string fixed_text(double value, int decimals) {
    // Fifteen digits restore ties that binary storage loses: 2.675 is held slightly low, yet gives
    // 2.68 here.
    Decimal d = decimal_of(value, 15);
    const FixedDigits parts = fixed_digits(d, decimals);
    // The sign is decided after rounding, so -0.04 to one decimal gives "0.0".
    std::string out = d.negative && !d.zero() ? "-" : "";
    out += parts.integer.empty() ? "0" : parts.integer;
    if (decimals > 0) out += '.' + parts.fraction;
    return out;
}

}  // namespace base
