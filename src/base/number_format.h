// Number texts as the program writes and reads them, independent of the
// user's locale: display patterns such as "0.00000E+00", the short form used
// in criteria and files (" 50", " .5", "-.5", " 1.5E+07"), the lenient reading
// of a leading number, and rounding halves to the even neighbour.
#pragma once

#include <QLocale>
#include <QString>
#include <concepts>
#include <cstdint>

namespace base {

// ---- display patterns -----------------------------------------------------
//
// A pattern is a run of digit placeholders with an optional decimal point,
// thousands separator and exponent, e.g. "0", "00", "0.0", "0.0000",
// "#,##0", "0.00000E+0", "0.00000E+00", "0.0000e+00":
//   0  a digit, shown even when it is a leading or trailing zero
//   #  a digit, left out when it would be a leading (or trailing) zero
//   .  the decimal point (always a point)
//   ,  thousands grouping of the integer part (always a comma)
//   E+ E- e+ e-  scientific form; "+" shows the exponent's sign always,
//      "-" only when it is negative; the zeros after it give the least
//      number of exponent digits.
// Text before the first and after the last placeholder is copied as it is.
//
// Rounding is to the nearest, halves away from zero, applied to the value's
// decimal form: 15 significant digits for a double, 7 for a float. So 1.005
// with "0.00" gives "1.01" and 9.999995 with "0.00000E+00" gives
// "1.00000E+01". A value that rounds to zero is written without a minus sign.
QString format_number(double value, const QString& pattern);
QString format_number(float value, const QString& pattern);
QString format_integer(long long value, const QString& pattern);
template <std::integral T>
QString format_number(T value, const QString& pattern) {
    return format_integer(static_cast<long long>(value), pattern);
}

// ---- short form -------------------------------------------------------------
//
// The shortest text that gives the value back: a blank in place of the sign
// of a value that is not negative, no zero before the point of a value
// between -1 and 1, the point as decimal sign, and the scientific form
// ("1.5E+07", "1E-05") when the decimal exponent is below -4 or at least the
// number of significant digits (15 for a double, 7 for a float).
// Examples: 50 -> " 50", 0.5 -> " .5", -0.5 -> "-.5", 1.5E7f -> " 1.5E+07".
QString str_number(double value);
QString str_number(float value);
QString str_integer(long long value);

// A number as the lists show it: the shortest form that gives the
// single-precision value back, with a digit before the decimal sign and the
// user's decimal sign (12.5 -> "12.5", 0.5 -> "0.5").
QString list_number_text(float value);

// A number as the Station box shows it: plain decimal, the shortest form
// that gives the value back, the point as decimal sign (150 -> "150",
// 12.5 -> "12.5").
QString plain_number(double value);
template <std::integral T>
QString str_number(T value) {
    return str_integer(static_cast<long long>(value));
}

// ---- lenient reading --------------------------------------------------------
//
// Blanks, tabs and line feeds anywhere in the text are skipped; the longest
// leading part that forms a decimal number (optional sign, digits, at most
// one point, optionally an exponent introduced by E or D with an optional
// sign) is read and the rest ignored; a text without one reads as 0. The
// decimal sign is always the point. "12abc" -> 12, " 1 2.5x" -> 12.5,
// "-.5" -> -0.5, "abc" -> 0.
//
// A number too large for the result sets *overflow (when given) and reads
// as 0; otherwise *overflow is set false.
double val(const QString& text, bool* overflow = nullptr);
float val_single(const QString& text, bool* overflow = nullptr);
// The lenient value rounded to the nearest 32-bit integer, halves to even.
std::int32_t val_long(const QString& text, bool* overflow = nullptr);

// ---- numbers the user types ------------------------------------------------
//
// A text passes the numeric test when, apart from leading and trailing blanks,
// it is a number in the locale's form (sign, digits, group and decimal
// separators, exponent); an empty text does not pass. A text that passed is
// converted in the same locale. The locale defaults to the user's (QLocale()).
bool is_numeric(const QString& text, const QLocale& locale = QLocale());
// The value of a text that passes is_numeric; 0 and *ok false otherwise.
double locale_number(const QString& text, bool* ok = nullptr, const QLocale& locale = QLocale());

// ---- rounding to whole numbers ----------------------------------------------

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2).
double round_half_even(double value);
// Whole-number conversions that round halves to even. A value outside the
// type's range (or not a number) sets *overflow (when given) and gives 0.
std::int32_t clng(double value, bool* overflow = nullptr);
std::int16_t cint(double value, bool* overflow = nullptr);

}  // namespace base
