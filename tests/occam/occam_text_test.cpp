// The text primitives under every Occam2D reader and writer.
#include "occam/formats/occam_text.h"

#include <gtest/gtest.h>

using namespace occam::formats;

// The value comes from the longest numeric start of the text once blanks are taken out, so "1 2 .
// 5" reads as 12.5. What follows is ignored: "1,5" gives 1, and "3e+" gives 3 because its exponent
// has no digits.
TEST(OccamText, LenientValueTable) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12", 12},
        {"  -3.5 ", -3.5},
        {"1.e+07", 1e7},
        {"0.12094E-01", 0.012094},
        {"1 2 . 5", 12.5},
        {"2.5D2", 250},
        {"7abc", 7},
        {"abc", 0},
        {"", 0},
        {"1,5", 1},
        {"1.2.3", 1.2},
        {"+4", 4},
        {"--4", 0},
        {"3e", 3},
        {"3e+", 3},
        {".5", 0.5},
        {"station_100.0", 0},
        {"  100.0", 100},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(lenient_value(c.text), c.expected) << c.text;
    // A result of 0 can mean a real zero or no number at all; has_number tells the two apart.
    EXPECT_FALSE(has_number("."));
    EXPECT_TRUE(has_number(" 0"));
}

// Ties go to the even neighbour, unlike format_fixed, which takes them away from zero.
TEST(OccamText, RoundHalfEven) {
    EXPECT_EQ(round_half_even(12), 12);
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.51), 3);
}

TEST(OccamText, NextTokenCutsAtEveryDelimiter) {
    // Each call removes its token from the line, which is what ends the loop. The blanks around
    // the first comma belong to one cut, so no empty token appears between 1 and 2.
    std::string line = "  1 , 2;3'4\t5 6";
    std::vector<std::string> tokens;
    while (!line.empty()) tokens.push_back(next_token(line));
    EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

    std::string blanks = "    ";
    EXPECT_EQ(next_token(blanks), "");
    EXPECT_EQ(blanks, "");
    // With nothing before it, a comma ends an empty token, and only that comma is removed.
    std::string leading_comma = ",7";
    EXPECT_EQ(next_token(leading_comma), "");
    EXPECT_EQ(leading_comma, "7");
}

TEST(OccamText, LinesEndAtLfCrLfAndLoneCr) {
    // CR LF counts as one line end, two LFs in a row enclose an empty line, and the last line
    // needs no terminator.
    LineReader reader("a\r\nb\rc\n\nd");
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(reader.line_number(), 5);
}

TEST(OccamText, ReadValuesSkipsEmptyLinesAndDropsTheRestOfTheLastLine) {
    // The fifth value is the 5 of the third line; 6 and 7 are discarded, so the reader stands at
    // "next".
    LineReader reader("1 2 3\r\n\r\n4,5 6 7\r\nnext");
    std::vector<double> v;
    ASSERT_TRUE(read_values(reader, 5, v));
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5}));
    std::string line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "next");

    LineReader short_file("1 2\r\n");
    // v still holds five values here, so a size of 2 shows that it is emptied first and keeps what
    // was read before the failure.
    EXPECT_FALSE(read_values(short_file, 3, v));
    EXPECT_EQ(v.size(), 2u);
}

TEST(OccamText, NumberPatterns) {
    // The examples of the data file layout: 1024, 0.5 and 0.
    EXPECT_EQ(format_e4(1024), "1.0240e+03");
    EXPECT_EQ(format_e4(0.5), "5.0000e-01");
    EXPECT_EQ(format_e4(0), "0.0000e+00");
    EXPECT_EQ(format_e4(8192), "8.1920e+03");
    EXPECT_EQ(format_e4(-2.5e-120), "-2.5000e-120");
    EXPECT_EQ(format_fixed(-50, 1), "-50.0");
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(format_fixed(-0.00001, 4), "0.0000");
    EXPECT_EQ(format_fixed(2, 4), "2.0000");
    // Exact halves go away from zero, like the program's other patterns.
    EXPECT_EQ(format_fixed(82012.5, 0), "82013");
    EXPECT_EQ(format_fixed(-82012.5, 0), "-82013");
    EXPECT_EQ(format_fixed(12.25, 1), "12.3");
    EXPECT_EQ(format_fixed(0.125, 2), "0.13");
    EXPECT_EQ(format_fixed(12.35, 1), "12.4");  // its decimal form, not the binary value
    EXPECT_EQ(format_fixed(9.96, 1), "10.0");
    EXPECT_EQ(format_fixed(-0.04, 1), "0.0");
    EXPECT_EQ(format_fixed(0.0004567, 4), "0.0005");
    EXPECT_EQ(format_fixed(1.5e-20, 2), "0.00");
    // Fifteen significant digits are kept and the rest become zeros.
    EXPECT_EQ(format_fixed(123456789012345678.0, 1), "123456789012346000.0");
    EXPECT_EQ(format_fixed(0.0, 3), "0.000");
    EXPECT_EQ(format_fixed(7, 0), "7");
    EXPECT_EQ(pad_to_width("abc", 5), "  abc");
    // Text that is too long loses its right end, so a number would change silently.
    EXPECT_EQ(pad_to_width("abcdef", 4), "abcd");
    EXPECT_EQ(pad_to_width("abcd", 4), "abcd");
}

TEST(OccamText, LabelsAndValues) {
    EXPECT_EQ(label_of("Param Count:        3752"), "PARAM COUNT");
    EXPECT_EQ(value_after_colon("Param Count:        3752 "), "3752");
    EXPECT_EQ(value_after_colon("no colon here "), "no colon here");
    EXPECT_EQ(label_of("no colon"), "");
}
