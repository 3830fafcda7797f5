/*
 * Turns numbers into text and text into numbers. Pattern and short-form writing first bring a
 * value to a Decimal, with 15 significant digits for a double and 7 for a float, and then lay out
 * those decimal digits, so binary noise does not reach the text. Reading comes in two kinds: a
 * lenient scanner that takes the leading number of a text, and a strict reader that follows a
 * locale. The conversions to whole numbers round halves to even first and test the range
 * afterwards. Nothing is kept here between calls.
 */
#include "base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/decimal_form.h"
#include "base/text_helpers.h"

namespace base {

namespace {

// For example, "#,##0.0#" parses to int_places 4, int_zeros 1, grouping, point, frac_places 2 and
// frac_required 1, with empty prefix and suffix.
struct Pattern {
    QString prefix, suffix;
    int int_zeros = 0;      // '0' placeholders before the point
    int int_places = 0;     // '0' and '#' before the point
    bool grouping = false;  // ',' among the integer placeholders
    bool point = false;
    int frac_places = 0;    // placeholders after the point
    int frac_required = 0;  // up to and including the last '0' after it
    bool scientific = false;
    QChar e_char = 'E';
    bool e_plus = false;  // "E+": the exponent's sign always shown
    int exp_digits = 0;   // least number of exponent digits
};

bool is_placeholder(QChar c) { return c == '0' || c == '#'; }

// Reads left to right in one pass: prefix, placeholders, optional exponent, and whatever remains
// becomes the suffix. A pattern without placeholders or point ends up entirely in the prefix.
Pattern parse_pattern(const QString& p) {
    Pattern pat;
    qsizetype i = 0;
    const qsizetype n = p.size();
    while (i < n && !is_placeholder(p[i]) && p[i] != '.') pat.prefix += p[i++];
    bool in_fraction = false;
    for (; i < n; ++i) {
        const QChar c = p[i];
        if (c == '.' && !in_fraction) {
            pat.point = true;
            in_fraction = true;
        } else if (is_placeholder(c)) {
            if (in_fraction) {
                ++pat.frac_places;
                // Holds the position of the last '0' seen so far, so a '#' before it is required
                // too: "0.#0#" gives 3 places, 2 of them required.
                if (c == '0') pat.frac_required = pat.frac_places;
            } else {
                ++pat.int_places;
                if (c == '0') ++pat.int_zeros;
            }
        } else if (c == ',' && !in_fraction) {
            // Only the presence of the comma counts, not its position; group_thousands sets groups
            // of three whatever the pattern shows.
            pat.grouping = true;
        } else {
            break;
        }
    }
    // The letter counts as an exponent only with a sign after it; in "0E0" the "E0" is suffix
    // text.
    if (i + 1 < n && (p[i] == 'E' || p[i] == 'e') && (p[i + 1] == '+' || p[i + 1] == '-')) {
        pat.scientific = true;
        pat.e_char = p[i];
        pat.e_plus = p[i + 1] == '+';
        i += 2;
        while (i < n && is_placeholder(p[i])) {
            if (p[i] == '0') ++pat.exp_digits;
            ++i;
        }
    }
    pat.suffix = p.mid(i);
    // A comma that was not followed by another integer placeholder is text.
    return pat;
}

QString latin1(const std::string& digits) {
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

// A comma goes in wherever the digits still to come are a multiple of three: in "1234567" before
// the digits at positions 1 and 4, giving "1,234,567". The text must hold digits only, without a
// sign.
QString group_thousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Fraction digits of a pattern, trailing optional zeros left out.
QString fraction_text(QString frac, const Pattern& pat) {
    while (frac.size() > pat.frac_required && frac.endsWith('0')) frac.chop(1);
    return frac;
}

// The fraction digits of a pattern read from `first_place` down.
QString fraction_text(const Decimal& d, int first_place, const Pattern& pat) {
    QString frac;
    for (int k = 0; k < pat.frac_places; ++k) frac += QChar(digit_at(d, first_place - k));
    return fraction_text(frac, pat);
}

// Takes its own copy of the decimal because the scientific branch rounds it in place.
QString format_decimal(Decimal d, const Pattern& pat) {
    QString body;
    if (pat.scientific) {
        const int int_digits = std::max(1, pat.int_places);
        // Rounding has to come before the exponent is read, since a carry can raise it: 9.996 with
        // "0.00E+00" becomes 10.0 and is shown as "1.00E+01".
        round_to_digits(d, int_digits + pat.frac_places);
        // With several integer places the exponent drops accordingly: 12345 with "00.0E+0" has
        // d.exp 4 and shows exponent 3, giving "12.3E+3". Zero is given exponent 0.
        const int shown_exp = d.zero() ? 0 : d.exp - (int_digits - 1);
        // Mantissa digits are read at places shifted by the shown exponent.
        QString int_part;
        for (int k = int_digits - 1; k >= 0; --k) int_part += QChar(digit_at(d, shown_exp + k));
        // Leading zeros beyond the '0' placeholders are left out.
        while (int_part.size() > std::max(pat.int_zeros, 1) && int_part.startsWith('0'))
            int_part.remove(0, 1);
        body = int_part;
        if (pat.point) body += '.' + fraction_text(d, shown_exp - 1, pat);
        QString exp_text = QString::number(std::abs(shown_exp));
        while (exp_text.size() < pat.exp_digits) exp_text.prepend('0');
        body += pat.e_char;
        // With "E-" in the pattern, an exponent of zero or more gets no sign at all.
        if (shown_exp < 0)
            body += '-';
        else if (pat.e_plus)
            body += '+';
        body += exp_text;
    } else {
        const FixedDigits parts = fixed_digits(d, pat.point ? pat.frac_places : 0);
        // Padding comes before grouping so that the added zeros are grouped as well: 12 with
        // "0,000" becomes "0012" and then "0,012".
        QString int_part = latin1(parts.integer);
        while (int_part.size() < pat.int_zeros) int_part.prepend('0');
        if (pat.grouping) int_part = group_thousands(int_part);
        body = int_part;
        if (pat.point) body += '.' + fraction_text(latin1(parts.fraction), pat);
    }
    const bool minus = d.negative && !d.zero();
    // The minus goes before the prefix, so -5 with "$0" gives "-$5".
    return (minus ? QStringLiteral("-") : QString()) + pat.prefix + body + pat.suffix;
}

// NaN is tested first because it compares false with 0 and would otherwise come out as "Inf".
QString non_finite_text(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    return v < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

// Relies on d.digits having no trailing zeros, as nothing here strips them, and on d.exp being the
// decimal place of the first digit: 12.5 is "125" with exponent 1.
QString short_form(Decimal d, int significant) {
    const QString sign = d.negative && !d.zero() ? QStringLiteral("-") : QStringLiteral(" ");
    if (d.zero()) return QStringLiteral(" 0");
    const QString digits = latin1(d.digits);
    if (d.exp < -4 || d.exp >= significant) {
        QString m = digits.left(1);
        if (digits.size() > 1) m += '.' + digits.mid(1);
        QString e = QString::number(std::abs(d.exp));
        if (e.size() < 2) e.prepend('0');
        return sign + m + 'E' + (d.exp < 0 ? '-' : '+') + e;
    }
    if (d.exp >= 0) {
        // Digits that end before the point are filled up with zeros: "12" with exponent 3 becomes
        // "1200", and no fraction is left.
        QString int_part = digits.left(d.exp + 1);
        while (int_part.size() < d.exp + 1) int_part += '0';
        const QString frac = digits.mid(d.exp + 1);
        return sign + int_part + (frac.isEmpty() ? QString() : '.' + frac);
    }
    // Zeros fill the gap between the point and the first digit: 0.05 is "5" with exponent -2, so
    // one zero is put in and the text is " .05".
    return sign + '.' + QString(-d.exp - 1, '0') + digits;
}

}  // namespace

// Limiting the value to 15 digits before rounding is what makes halves behave as written: 1.005 is
// stored slightly below that number, and rounding the stored value directly to two places would
// give 1.00.
QString format_number(double value, const QString& pattern) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return format_decimal(decimal_of(value, 15), parse_pattern(pattern));
}

// Uses 7 digits because a float widened to double shows digits it never carried: 0.1f would read
// 0.100000001490116 at 15.
QString format_number(float value, const QString& pattern) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return format_decimal(decimal_of(value, 7), parse_pattern(pattern));
}

// The value does not pass through a double here, where whole numbers beyond 2^53 can lose their
// last digits.
QString format_integer(long long value, const QString& pattern) {
    return format_decimal(decimal_of_integer(value), parse_pattern(pattern));
}

QString str_number(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return short_form(decimal_of(value, 15), 15);
}

QString str_number(float value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return short_form(decimal_of(value, 7), 7);
}

QString str_integer(long long value) {
    if (value < 0) return QString::number(value);
    return ' ' + QString::number(value);
}

// Starts from the short form, so large values keep their exponent ("1.5E+07"). The zero has to be
// added before the decimal sign is replaced, because both tests look for the point.
QString list_number_text(float value) {
    QString s = str_number(value).trimmed();
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, u'0');
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) s.replace(u'.', point);
    return s;
}

// The 'f' format keeps large and small values free of an exponent, unlike str_number.
QString plain_number(double value) {
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

// A small state machine copies the accepted characters into s, in the form from_chars reads, and
// keeps the exponent apart until it is known to have digits. "3e+" therefore reads as 3.
double val(const QString& text, bool* overflow) {
    if (overflow) *overflow = false;
    // Collect the leading number, skipping blanks, tabs and line feeds.
    std::string s;
    int mantissa_digits = 0;  // significant digits before the point
    bool seen_nonzero = false;
    bool point = false;
    bool any_digit = false;
    enum { Sign, Mantissa, ExpSign, ExpDigits } state = Sign;
    std::string exp_text;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (state == Sign) {
            state = Mantissa;
            if (c == '-' || c == '+') {
                // A plus is dropped rather than copied because from_chars does not accept a
                // leading one.
                if (c == '-') s += '-';
                continue;
            }
        }
        if (state == Mantissa) {
            if (c >= '0' && c <= '9') {
                any_digit = true;
                s += static_cast<char>(c);
                if (c != '0') seen_nonzero = true;
                // Counts from the first nonzero digit and stops at the point: "0012.5" gives 2 and
                // "0.5" gives 0. The overflow test below uses it as the number's size.
                if (!point && seen_nonzero) ++mantissa_digits;
                continue;
            }
            if (c == '.' && !point) {
                point = true;
                s += '.';
                continue;
            }
            // The letter is not copied to s: D is no exponent sign for from_chars, and an 'e' is
            // added later in either case. Without a digit before it the letter ends the scan, so
            // "e5" reads as 0.
            if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && any_digit) {
                state = ExpSign;
                continue;
            }
            break;
        }
        if (state == ExpSign) {
            state = ExpDigits;
            if (c == '-' || c == '+') {
                exp_text += static_cast<char>(c);
                continue;
            }
        }
        if (state == ExpDigits) {
            if (c >= '0' && c <= '9') {
                exp_text += static_cast<char>(c);
                continue;
            }
            break;
        }
    }
    if (!any_digit) return 0.0;
    // An exponent without digits is not part of the number.
    const bool exp_has_digits =
        !exp_text.empty() && exp_text.back() >= '0' && exp_text.back() <= '9';
    long long exp_value = 0;
    if (exp_has_digits) {
        // Clamp absurd exponents so the text stays small; the sign decides.
        const bool neg = exp_text[0] == '-';
        std::string digits = exp_text.substr(exp_text[0] == '-' || exp_text[0] == '+');
        // Leading zeros go first so that the length test below measures size; the min keeps one
        // digit when all are zeros, so "000" becomes "0".
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        exp_value = digits.size() > 6 ? 999999 : std::stoll(digits);
        if (neg) exp_value = -exp_value;
        s += 'e' + std::to_string(exp_value);
    }
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The same error code covers both ends of the range, so the text decides: "1e400" gives 1 +
    // 400, above 0, and is an overflow; "1e-400" gives 1 - 400 and reads as 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small reads as 0; too large is an overflow.
        if (seen_nonzero && mantissa_digits + exp_value > 0) {
            if (overflow) *overflow = true;
        }
        return 0.0;
    }
    if (r.ec != std::errc()) return 0.0;
    if (v == 0.0) return 0.0;  // no negative zero
    return v;
}

float val_single(const QString& text, bool* overflow) {
    bool over = false;
    const double v = val(text, &over);
    // The range is tested while the value is still a double, since a conversion to float beyond
    // its range gives no usable number.
    if (!over && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) over = true;
    if (overflow) *overflow = over;
    return over ? 0.0f : static_cast<float>(v);
}

std::int32_t val_long(const QString& text, bool* overflow) {
    bool over = false;
    const double v = val(text, &over);
    // Must return before clng: val gives 0 on overflow, and clng would accept that 0 and set the
    // flag to false.
    if (over) {
        if (overflow) *overflow = true;
        return 0;
    }
    return clng(v, overflow);
}

double locale_number(const QString& text, bool* ok, const QLocale& locale) {
    if (ok) *ok = false;
    const QString t = trim_blanks(text);
    // At least one digit: the locale reader would also take "inf" and "nan".
    bool digit = false;
    for (const QChar c : t)
        if (c.isDigit()) {
            digit = true;
            break;
        }
    // Also catches the empty text, which front() and back() below could not take.
    if (!digit) return 0.0;
    // Only blanks count as padding; the locale reader would skip tabs too.
    if (t.front().isSpace() || t.back().isSpace()) return 0.0;
    bool good = false;
    const double v = locale.toDouble(t, &good);
    if (!good || !std::isfinite(v)) return 0.0;
    if (ok) *ok = true;
    return v;
}

// Runs the same conversion as locale_number, so the test and the value cannot disagree.
bool is_numeric(const QString& text, const QLocale& locale) {
    bool ok = false;
    locale_number(text, &ok, locale);
    return ok;
}

// Works from the floor, for negative values too: -2.5 has floor -3 and difference 0.5, and as -3
// is odd the result is -2. Infinities and NaN are returned unchanged, for the callers' range tests
// to reject.
double round_half_even(double value) {
    if (!std::isfinite(value)) return value;
    const double f = std::floor(value);
    const double diff = value - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1.0;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

std::int32_t clng(double value, bool* overflow) {
    const double r = round_half_even(value);
    // The test is written as a negated "inside" so that NaN, which fails both comparisons, counts
    // as overflow. It applies to the rounded value: 2147483647.5 rounds to 2147483648 and is out,
    // while -2147483648.5 rounds to -2147483648 and fits.
    const bool over = !(r >= -2147483648.0 && r <= 2147483647.0);
    if (overflow) *overflow = over;
    return over ? 0 : static_cast<std::int32_t>(r);
}

std::int16_t cint(double value, bool* overflow) {
    const double r = round_half_even(value);
    // As in clng, the rounded value is tested: 32767.4 gives 32767, and 32767.5 overflows.
    const bool over = !(r >= -32768.0 && r <= 32767.0);
    if (overflow) *overflow = over;
    return over ? 0 : static_cast<std::int16_t>(r);
}

}  // namespace base
