// The shared record's text services: angle texts, number texts, the
// prepared record.
#include "qnd_projection/coord_system.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qnd;

TEST(DmsAngle, ParsesTheAcceptedForms) {
    struct Case {
        const char* text;
        int kind;
        double degrees;  // hand calculation: d + m/60 + s/3600
    };
    // Fields are parted by spaces or colons, trailing ones may be missing, and a direction letter
    // may stand at either end. The sign applies to the whole angle: "-0 30 0" is -0.5 although its
    // degrees are zero, and "W 120 15" is -(120 + 15/60) = -120.25.
    const Case cases[] = {
        {"000 0 0.00", kLatitude, 0.0},
        {"-177 0 0.00", kLongitude, -177.0},
        {"6 0 0.00", kPlainAngle, 6.0},
        {"33 30 0", kLatitude, 33.5},
        {"-33 30 36.00", kLatitude, -(33 + 30 / 60.0 + 36 / 3600.0)},
        {"-0 30 0", kLatitude, -0.5},
        {"12.25", kLongitude, 12.25},
        {"147:30:18", kLongitude, 147 + 30 / 60.0 + 18 / 3600.0},
        {"33 30 S", kLatitude, -33.5},
        {"W 120 15", kLongitude, -120.25},
        {"  89 0 0.00  ", kLatitude, 89.0},
    };
    for (const Case& c : cases) {
        // A starting value no case expects shows that the parser really wrote its result.
        double v = 1234;
        ASSERT_TRUE(parse_dms_angle(QString::fromLatin1(c.text), v, c.kind)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.degrees) << c.text;  // 4 ulp
    }
}

TEST(DmsAngle, RefusesWhatItCannotRead) {
    // Refused are minutes or seconds of 60, a fraction before the last field, a fourth field, a
    // sign on the minutes or beside a letter, a letter of the other axis, exponents and decimal
    // commas.
    const char* bad[] = {"",        "   ",      "abc",     "12 60 0", "12 30 60", "12.5 30",
                         "1 2 3 4", "12 -30 0", "33 30 E", "-33 S",   "1e3",      "12,5"};
    for (const char* t : bad) {
        double v = 7.0;
        EXPECT_FALSE(parse_dms_angle(QString::fromLatin1(t), v, kLatitude)) << t;
        EXPECT_EQ(v, 7.0) << t;  // left alone
    }
}

TEST(DmsAngle, FormatReadsBackExactly) {
    // Texts by hand; values chosen to need more than two decimals of seconds.
    EXPECT_EQ(format_dms_angle(-177.0, kLongitude), "-177 0 0.00");
    EXPECT_EQ(format_dms_angle(0.0, kLatitude), "0 0 0.00");
    EXPECT_EQ(format_dms_angle(-33.5, kLatitude), "-33 30 0.00");
    EXPECT_EQ(format_dms_angle(-0.5, kLatitude), "-0 30 0.00");
    // 359.9999999999 is 359 59 59.99999964; rounded to two decimals its seconds would read 60.00,
    // which the parser refuses. More decimals must therefore be written when the value needs them.
    const double values[] = {147.123456789, -35.3080555556, 89.0, 1e-9, 6.0, 359.9999999999};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(parse_dms_angle(format_dms_angle(v, kLongitude), back, kLongitude)) << v;
        EXPECT_NEAR(back, v, 1e-12) << v;  // ten decimals of a second are 3e-14 degree
    }
}

TEST(NumberText, ShortestTextReadsBackAndKeepsItsDigits) {
    EXPECT_EQ(shortest_number_text(0.99962), "0.99962");
    EXPECT_EQ(shortest_number_text(500000.4), "500000.4");
    EXPECT_EQ(shortest_number_text(10000000), "10000000");
    EXPECT_EQ(shortest_number_text(-177), "-177");
    for (double v : {0.1, 1.0 / 3.0, 6378137.0, -1e-300, 1e300, 123456789.123456789}) {
        double back = 0;
        ASSERT_TRUE(parse_full_number(shortest_number_text(v), back)) << v;
        // Equality is exact here: the text must carry enough digits to restore the same double.
        EXPECT_EQ(back, v);
    }
}

TEST(NumberText, FullAndLeadingNumbers) {
    double v = 0;
    EXPECT_TRUE(parse_full_number(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_TRUE(parse_full_number(".9996", v));
    EXPECT_TRUE(parse_full_number("-1E-3", v));
    EXPECT_FALSE(parse_full_number("2,5", v));  // a comma is never a decimal sign here
    EXPECT_FALSE(parse_full_number("12abc", v));
    EXPECT_FALSE(parse_full_number("", v));
    EXPECT_FALSE(parse_full_number("1e", v));
    // Reading stops at the first character that cannot continue the number, but blanks are
    // skipped, so "1 000.5" gives 1000.5. Text with no leading number gives 0.
    EXPECT_EQ(leading_number("12abc"), 12.0);
    EXPECT_EQ(leading_number("1 000.5"), 1000.5);
    EXPECT_EQ(leading_number("abc"), 0.0);
    int n = 0;
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A result outside the range of
    // int, such as 3e9, is reported as failure.
    EXPECT_TRUE(round_half_even_to_int(2.5, n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(round_half_even_to_int(3.5, n));
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(round_half_even_to_int(3e9, n));
}

TEST(CoordSystemRecord, PreparedRecordIsALocalGridAndCodeTablesHoldTheirCodes) {
    CoordSystem cs;
    // Fields are dirtied first so that the checks prove a reset and not just fresh defaults.
    cs.Name = "x";
    cs.derived_parameters[5] = 3;
    init_coordinate_system(cs);
    EXPECT_FALSE(cs.valid);
    EXPECT_TRUE(cs.Name.isEmpty());
    EXPECT_EQ(cs.projection, kLocalGrid);
    EXPECT_EQ(cs.derived_parameters[5], 0.0);
    EXPECT_EQ(projection_names().size(), kProjectionCount);
    EXPECT_EQ(projection_names()[6], "EPSG: 3857");
    // Position and code differ, entry 7 having code 21, so a code must not be used as an index.
    EXPECT_EQ(kSpheroids[7].code, 21);
    EXPECT_STREQ(kSpheroids[7].name, "Everest 1830 (1967 Adjustment)");
    EXPECT_EQ(kSpheroids[22].code, 23);
}
