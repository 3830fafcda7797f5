// The EM1DFM observation reader on small inline files: blocks, lines and
// the two kinds of frequency line, letter case, and the faults it refuses.
#include "import/em1dfm.h"

#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

// Two lines, three blocks: one before any LINE line, an indented station
// line, a longer keyword ("STATION"), comments and blank lines between.
const char* const kFile =
    "FREQUENCY DOMAIN EM DATA  survey of 2005\n"
    "STAT 50 1000.5 2000.25 12 1\n"
    "1000 B 12.5 -3.25 0 0.5 0.4\n"
    "\n"
    "comment: LINE and STAT count only at the start of a line\n"
    "LINE 1200N\n"
    "  STAT 100 5012.5 7340 12.3 2\n"
    "1000 B 10 2 0 0.5 0.2\n"
    "100, Q, 4.5, 0, 0.2\n"
    "LINE   1300S  \n"
    "STATION 200 ,, 7000 0 1\n"
    "10 b 8 -1 0 .8 .1  ! both parts\n";

Em1dfmFile read_ok(const QByteArray& bytes) {
    Em1dfmFile f;
    ImportProblem p;
    EXPECT_TRUE(read_em1dfm(bytes, f, p)) << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

}  // namespace

TEST(Em1dfmReader, BlocksLinesAndValues) {
    const auto f = read_ok(kFile);
    ASSERT_EQ(f.blocks.size(), 3u);

    const auto& a = f.blocks[0];
    EXPECT_EQ(a.line_name, QString());  // before any LINE line
    EXPECT_EQ(a.station_line, 2);
    EXPECT_EQ(a.station, 50.0);
    EXPECT_EQ(a.map_x, 1000.5);
    EXPECT_EQ(a.map_y, 2000.25);
    EXPECT_EQ(a.elevation, 12.0);
    ASSERT_EQ(a.reading.count, 1);

    const auto& b = f.blocks[1];
    EXPECT_EQ(b.line_name, QStringLiteral("1200N"));
    EXPECT_EQ(b.station, 100.0);
    ASSERT_EQ(b.reading.count, 2);
    const auto& r = b.reading;
    EXPECT_EQ(r.frequency(0), 1000.0f);
    EXPECT_EQ(r.frequency(1), 100.0f);  // file order
    // B: values 1 to 4 from tokens 3, 4, 6 and 7.
    const float both[4] = {10, 2, 0.5f, 0.2f};
    // Q: values 1 and 3 from tokens 3 and 5; 2 and 4 missing.
    const float quad[4] = {4.5f, missing_value, 0.2f, missing_value};
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(r.value(0, m), both[m - 1]) << m;
        EXPECT_EQ(r.value(0, m + 4), both[m - 1]) << m;
        EXPECT_EQ(r.value(1, m), quad[m - 1]) << m;
        EXPECT_EQ(r.value(1, m + 4), quad[m - 1]) << m;
    }
    for (int i = 0; i < 2; ++i) {
        for (int m = 9; m <= 18; ++m) EXPECT_EQ(r.value(i, m), missing_value);
        EXPECT_EQ(r.value(i, 19), 0.0f);
        EXPECT_EQ(r.value(i, 20), 0.0f);
    }
    EXPECT_EQ(r.flag(0, 1), 1);
    EXPECT_EQ(r.flag(0, 2), 1);
    EXPECT_EQ(r.flag(1, 1), 1);
    EXPECT_EQ(r.flag(1, 2), 0);          // quadrature only: no second value
    EXPECT_EQ(a.reading.flag(0, 2), 0);  // a second value below 0

    const auto& c = f.blocks[2];
    EXPECT_EQ(c.line_name, QStringLiteral("1300S"));
    EXPECT_EQ(c.station, 200.0);
    EXPECT_EQ(c.map_x, double(missing_value));  // an empty token: no position
    EXPECT_EQ(c.map_y, 7000.0);
    EXPECT_EQ(c.reading.value(0, 4), 0.1f);  // a lower-case b counts
}

TEST(Em1dfmReader, LetterCaseMakesNoDifference) {
    const auto upper = read_ok(QByteArray(kFile).toUpper());
    const auto lower = read_ok(QByteArray(kFile).toLower());
    ASSERT_EQ(upper.blocks.size(), 3u);
    ASSERT_EQ(lower.blocks.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(lower.blocks[k].line_name, upper.blocks[k].line_name);  // upper case
        EXPECT_EQ(lower.blocks[k].station, upper.blocks[k].station);
        EXPECT_EQ(lower.blocks[k].reading.data, upper.blocks[k].reading.data);
        EXPECT_EQ(lower.blocks[k].reading.mask, upper.blocks[k].reading.mask);
    }
    EXPECT_EQ(lower.blocks[1].line_name, QStringLiteral("1200N"));
}

TEST(Em1dfmReader, TitleOnlyGivesNoBlock) {
    EXPECT_TRUE(read_ok("FREQUENCY DOMAIN EM DATA\n").blocks.empty());
    EXPECT_TRUE(read_ok("FREQUENCY DOMAIN EM DATA\nLINE 5\n\n").blocks.empty());
}

TEST(Em1dfmReader, FaultsRefuseTheFileWithTheirLine) {
    const QByteArray title = "FREQUENCY DOMAIN EM DATA\nLINE 1\n";
    struct Case {
        const char* name;
        QByteArray text;
        int line;
        const char* contains;
    };
    const Case cases[] = {
        {"a frequency line with neither B nor Q",
         title + "STAT 1 0 0 0 2\n1000 B 1 2 0 3 4\n100 1 2 0 3 4\n", 5, "neither B"},
        {"a B line without its fourth value", title + "STAT 1 0 0 0 1\n1000 B 1 2 0 3\n", 4,
         "no value 4 (token 7)"},
        {"a Q line without its value 3", title + "STAT 1 0 0 0 1\n1000 Q 1 2\n", 4,
         "no value 3 (token 5)"},
        {"a non-numeric value", title + "STAT 1 0 0 0 1\n1000 B 1 x2 0 3 4\n", 4,
         "value 2 (token 4, \"X2\") is not a number"},
        {"an absurd block count", title + "STAT 1 0 0 0 1000000000\n1000 B 1 2 0 3 4\n", 3,
         "the file holds only 1 more lines"},
        {"a count beyond any integer", title + "STAT 1 0 0 0 1E300\n", 3, "holds only 0 more"},
        {"a count of 0", title + "STAT 1 0 0 0 0\n", 3, "at least one"},
        {"a station line without a count", title + "STAT 1 0 0 0\n", 3,
         "no number of frequency lines"},
        {"a non-numeric station", title + "STAT A1 0 0 0 1\n1000 B 1 2 0 3 4\n", 3,
         "station number"},
        {"a cut file", title + "STAT 1 0 0 0 3\n1000 B 1 2 0 3 4\n", 3, "holds only 1 more"},
        {"a block announcing more lines than it has",
         title + "STAT 1 0 0 0 2\n1000 B 1 2 0 3 4\nSTAT 2 0 0 0 1\n100 B 1 2 0 3 4\n", 5,
         "a STAT line stands where frequency line 2 of the 2"},
        {"a blank line inside a block", title + "STAT 1 0 0 0 2\n\n1000 B 1 2 0 3 4\n", 4,
         "the line is empty"},
        {"frequency 0", title + "STAT 1 0 0 0 1\n0 B 1 2 0 3 4\n", 4, "not above 0"},
        {"a value beyond single precision", title + "STAT 1 0 0 0 1\n10 B 1E39 2 0 3 4\n", 4,
         "beyond the range"},
        {"a LINE line without a name", "FREQUENCY DOMAIN EM DATA\nLINE\n", 2, "no line name"},
        {"a line name too long", "TITLE\nLINE " + QByteArray(33, 'A') + '\n', 2,
         "longer than the 32 characters"},
        {"a binary file", QByteArray("TITLE\n\0\1", 8), 0, "not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Em1dfmFile f;
        ImportProblem p;
        EXPECT_FALSE(read_em1dfm(c.text, f, p));
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.contains))) << p.what.toStdString();
        EXPECT_TRUE(f.blocks.empty());  // nothing read is handed on
    }
}
