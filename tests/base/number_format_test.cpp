// Expected texts are hand calculations from the pattern rules: round the
// value's decimal form (15 significant digits for a double, 7 for a float)
// half away from zero at the last place the pattern shows.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// One value with the pattern to format it by and the exact text that must come out.
struct FormatCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(NumberFormat, DisplayPatternsOfDoubles) {
    // The zeros of a pattern are a least number of digits, not a most: "00" pads 5 to "05" but
    // leaves 123 whole, and "E+00" still shows the three exponent digits of 1e100. A "#" shows a
    // digit only where there is one to show, so 0.5 with "#.##" gives ".5" and 1.0 with "0.0#"
    // gives "1.0".
    const FormatCase cases[] = {
        // scientific, two exponent digits
        {9.999995, "0.00000E+00", "1.00000E+01"},  // carry into the exponent
        {0.0, "0.00000E+00", "0.00000E+00"},
        {-123.456, "0.00000E+00", "-1.23456E+02"},
        {0.000123456789, "0.00000E+00", "1.23457E-04"},
        {1.234565, "0.00000E+00", "1.23457E+00"},  // binary 1.2345649999.., decimal form ends in 5
        {1e100, "0.00000E+00", "1.00000E+100"},
        {-9.9999951e-5, "0.00000E+00", "-1.00000E-04"},
        // scientific, at least one exponent digit; lower-case e
        {12345.0, "0.00000E+0", "1.23450E+4"},
        {0.05, "0.00000E+0", "5.00000E-2"},
        {0.5, "0.0000e+00", "5.0000e-01"},
        // fixed
        {3.14159265, "0.0000", "3.1416"},
        {2.00005, "0.0000", "2.0001"},
        {-0.00005, "0.0000", "-0.0001"},
        {-0.00004, "0.0000", "0.0000"},  // rounds to zero: no minus sign
        {1.005, "0.00", "1.01"},         // binary 1.00499999.., decimal form 1.005
        {0.125, "0.00", "0.13"},
        {0.0, "0.00", "0.00"},
        {-2.5, "0.00", "-2.50"},
        {1234567.891, "0.00", "1234567.89"},
        {0.05, "0.0", "0.1"},
        {-0.05, "0.0", "-0.1"},
        {99.96, "0.0", "100.0"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.4, "0", "0"},
        {-0.4, "0", "0"},
        {1e15, "0", "1000000000000000"},
        {1.0 / 3.0, "0.000000", "0.333333"},
        {5.0, "00", "05"},
        {123.0, "00", "123"},
        {1234567.0, "#,##0", "1,234,567"},
        {1023.0, "#,##0", "1,023"},
        {0.0, "#,##0", "0"},
        {0.5, "#.##", ".5"},
        {1.0, "0.0#", "1.0"},
        {1.25, "0.0#", "1.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::format_number(c.value, QString::fromLatin1(c.pattern)).toStdString(),
                  c.expected)
            << c.value << " with " << c.pattern;
}

TEST(NumberFormat, SinglesUseTheirSevenDigitForm) {
    // 0.3f is 0.300000011920929 as a double; its seven-digit form is 0.3.
    EXPECT_EQ(base::format_number(0.3f, "0.0000000000"), "0.3000000000");
    EXPECT_EQ(base::format_number(0.3, "0.0000000000"), "0.3000000000");
    // The cast makes the argument a double, so 15 digits are kept and the single's error shows:
    // 0.300000011920929 to ten places is 0.3000000119.
    EXPECT_EQ(base::format_number(static_cast<double>(0.3f), "0.0000000000"), "0.3000000119");
    EXPECT_EQ(base::format_number(1.5e7f, "0.00000E+00"), "1.50000E+07");
    // A negative zero loses its sign, as values that round to zero do.
    EXPECT_EQ(base::format_number(-0.0f, "0.0"), "0.0");
}

TEST(NumberFormat, WholeNumbers) {
    EXPECT_EQ(base::format_number(-42, "0.00"), "-42.00");
    EXPECT_EQ(base::format_number(7, "00"), "07");
    EXPECT_EQ(base::format_number(1536L, "#,##0"), "1,536");
    // The smallest value has no positive counterpart in its own type, so it cannot simply be
    // negated to get its digits. Going through a double's 15 digits would not do either: that
    // would give -9223372036854780000.
    EXPECT_EQ(base::format_number(std::numeric_limits<long long>::min(), "0"),
              "-9223372036854775808");
    EXPECT_EQ(base::format_number(120, "0.00E+00"), "1.20E+02");
}

TEST(NumberFormat, ShortForm) {
    // A blank stands where a minus sign would, and no zero is written before the point. The
    // exponent form comes in when the plain form needs more than 15 digits: 123456789012345 stays
    // plain and 1e15, with 16, does not. At the small end .0001 is still plain and 0.00001 becomes
    // 1E-05.
    struct {
        double v;
        const char* s;
    } doubles[] = {
        {50.0, " 50"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {0.0, " 0"},
        {-0.0, " 0"},
        {1.5e7, " 15000000"},  // a double keeps 15 digits before switching
        {1e15, " 1E+15"},
        {123456789012345.0, " 123456789012345"},
        {0.0001, " .0001"},
        {0.00001, " 1E-05"},
        {-1.25e-7, "-1.25E-07"},
        {0.1 + 0.2, " .3"},  // 0.30000000000000004 has the 15-digit form .3
        {-1234.5678, "-1234.5678"},
        {1e300, " 1E+300"},
    };
    for (const auto& c : doubles) EXPECT_EQ(base::str_number(c.v).toStdString(), c.s) << c.v;

    // For singles the change comes after seven digits, so 1234567 stays plain while 15000000,
    // plain as a double, becomes 1.5E+07.
    struct {
        float v;
        const char* s;
    } singles[] = {
        {1.5e7f, " 1.5E+07"},       {0.1f, " .1"},          {1234567.0f, " 1234567"},
        {3.14159274f, " 3.141593"}, {-2.5e-6f, "-2.5E-06"},
    };
    for (const auto& c : singles) EXPECT_EQ(base::str_number(c.v).toStdString(), c.s) << c.v;

    EXPECT_EQ(base::str_number(50), " 50");
    EXPECT_EQ(base::str_number(-7), "-7");
}

TEST(NumberFormat, LenientReading) {
    // Reading stops at the first character that cannot continue the number and keeps what came
    // before, so text without a leading number gives 0 with no overflow. D marks an exponent as E
    // does, and an exponent without digits is ignored: "1e+" is 1. Zeros at the front of an
    // exponent do not make it too large.
    struct {
        const char* text;
        double value;
        bool overflow;
    } cases[] = {
        {"12abc", 12.0, false},
        {"  -3.5e2x", -350.0, false},
        {" 1 2 3", 123.0, false},  // blanks inside are skipped
        {"\t4\n2", 42.0, false},
        {"1.5D3", 1500.0, false},
        {"-.5", -0.5, false},
        {"- 5", -5.0, false},
        {"+7", 7.0, false},
        {"abc", 0.0, false},
        {"", 0.0, false},
        {".", 0.0, false},
        {".e5", 0.0, false},
        {"1e", 1.0, false},
        {"1e+", 1.0, false},
        {"2E-3", 0.002, false},
        {"1.2.3", 1.2, false},
        {"12,5", 12.0, false},  // the decimal sign is always the point
        {"&H10", 0.0, false},
        {"1E400", 0.0, true},
        {"-1E400", 0.0, true},
        {"1E-400", 0.0, false},  // too small reads as 0
        {"1E000000000002", 100.0, false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of what is expected, so a call that never sets it fails
        // the test.
        bool overflow = !c.overflow;
        EXPECT_EQ(base::val(QString::fromLatin1(c.text), &overflow), c.value) << c.text;
        EXPECT_EQ(overflow, c.overflow) << c.text;
    }
    bool overflow = false;
    // 1E39 fits a double but is above the largest single, about 3.4E38, so only the single reading
    // overflows.
    EXPECT_EQ(base::val_single("1E39", &overflow), 0.0f);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(base::val_single("2.5", &overflow), 2.5f);
    EXPECT_FALSE(overflow);
}

TEST(NumberFormat, HalvesToEven) {
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2, unlike format_number, which
    // rounds 2.5 to 3. Doubles near 1e16 lie 2 apart and have no fraction, so 1e16 + 2 must come
    // back unchanged.
    struct {
        double v;
        double r;
    } cases[] = {
        {0.5, 0.0},       {1.5, 2.0},   {2.5, 2.0},           {3.5, 4.0},
        {-0.5, 0.0},      {-1.5, -2.0}, {-2.5, -2.0},         {2.4999999, 2.0},
        {2.5000001, 3.0}, {-7.0, -7.0}, {1e16 + 2, 1e16 + 2},
    };
    for (const auto& c : cases) EXPECT_EQ(base::round_half_even(c.v), c.r) << c.v;

    bool overflow = true;
    EXPECT_EQ(base::clng(2147483647.4, &overflow), 2147483647);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(base::clng(2147483647.5, &overflow), 0);  // rounds to 2^31: outside
    EXPECT_TRUE(overflow);
    // The range is tested after rounding. This half goes to the even -2147483648, which still
    // fits, while the half at the upper end goes to 2147483648, one too many.
    EXPECT_EQ(base::clng(-2147483648.5, &overflow), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(overflow);
    // NaN compares false with both bounds, so it must be refused as not inside the range; a test
    // for being outside would let it through.
    EXPECT_EQ(base::clng(std::nan(""), &overflow), 0);
    EXPECT_TRUE(overflow);
    // The same holds for 16 bits: 32767.5 rounds to 32768 and is out, -32768.5 rounds to -32768
    // and is in.
    EXPECT_EQ(base::cint(32767.5, &overflow), 0);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(base::cint(-32768.5, &overflow), -32768);
    EXPECT_FALSE(overflow);

    // The text is read as leniently as by val and then rounded to even: " 1 7x" gives 17 and "2.5"
    // gives 2. 1e10 is a good number but too large for 32 bits.
    struct {
        const char* text;
        std::int32_t v;
        bool overflow;
    } longs[] = {
        {"2.5", 2, false},    {"3.5", 4, false}, {"-2.5", -2, false},
        {" 1 7x", 17, false}, {"1e10", 0, true}, {"nothing", 0, false},
    };
    for (const auto& c : longs) {
        EXPECT_EQ(base::val_long(QString::fromLatin1(c.text), &overflow), c.v) << c.text;
        EXPECT_EQ(overflow, c.overflow) << c.text;
    }
}

TEST(NumberFormat, NumbersTheUserTypes) {
    // Unlike val, this reading takes the whole text or nothing: "12abc" fails and gives 0. Blanks
    // round the number are allowed but a tab is not, and the words "inf" and "nan" are refused.
    struct {
        const char* text;
        bool passes;
        double value;
    } english[] = {
        {" 12.5 ", true, 12.5}, {"-3", true, -3},  {"+4", true, 4},   {"1e3", true, 1000},
        {"1,000", true, 1000},  {"", false, 0},    {"   ", false, 0}, {"12abc", false, 0},
        {"inf", false, 0},      {"nan", false, 0}, {"\t5", false, 0}, {"1.2.3", false, 0},
    };
    // The locale is named, so the results do not depend on the settings of the machine that runs
    // the test.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    for (const auto& c : english) {
        bool ok = !c.passes;
        EXPECT_EQ(base::locale_number(QString::fromLatin1(c.text), &ok, en), c.value) << c.text;
        EXPECT_EQ(ok, c.passes) << c.text;
        // is_numeric must give the same answer as the conversion, so that text which passes the
        // test can be converted.
        EXPECT_EQ(base::is_numeric(QString::fromLatin1(c.text), en), c.passes) << c.text;
    }
    // Tested and converted in one locale: a German user types a decimal comma.
    const QLocale de(QLocale::German, QLocale::Germany);
    bool ok = false;
    EXPECT_EQ(base::locale_number("12,5", &ok, de), 12.5);
    EXPECT_TRUE(ok);
    // In German the point groups the thousands and the comma is the decimal sign, so this is
    // 1234.5.
    EXPECT_EQ(base::locale_number("1.234,5", &ok, de), 1234.5);
}

}  // namespace
