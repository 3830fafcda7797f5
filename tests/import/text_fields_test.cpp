// Numbers as data files write them: what the importers take as a number
// and what they refuse.
#include "import/text_fields.h"

#include "test_env.h"

using namespace importer;

// A refused text is judged by the return value alone. Fortran's D exponent counts as an exponent,
// so 1D2 gives 100, while 1e400 is refused because it exceeds the range of a double.
TEST(FileNumber, TakesWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1", true, 1},         {" -1.5E+03 ", true, -1500},
        {".5", true, 0.5},      {"5.", true, 5},
        {"+3", true, 3},        {"1D2", true, 100},
        {"2.5e-1", true, 0.25}, {"\t7\t", true, 7},
        {"", false, 0},         {"   ", false, 0},
        {".", false, 0},        {"-", false, 0},
        {"abc", false, 0},      {"12abc", false, 0},
        {"1.5 2", false, 0},    {"1e", false, 0},
        {"1E+", false, 0},      {"--1", false, 0},
        {"1.2.3", false, 0},    {"**********", false, 0},
        {"1e400", false, 0},    {"1,5", false, 0},
        {"nan", false, 0},      {"inf", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so a call that returns true without writing v fails the value check
        // below.
        double v = -7;
        EXPECT_EQ(file_number(QLatin1String(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(TextLines, AnyLineEndNoTrailingEmptyLine) {
    // The pair \r\n ends one line, not two: no empty line appears between b and c.
    EXPECT_EQ(text_lines("a\nb\r\nc\rd\n"), (std::vector<QString>{"a", "b", "c", "d"}));
    // The first \n ends "a" and the second ends an empty line, which is kept; nothing follows the
    // last end.
    EXPECT_EQ(text_lines("a\n\n"), (std::vector<QString>{"a", ""}));
    EXPECT_TRUE(text_lines("").empty());
}
