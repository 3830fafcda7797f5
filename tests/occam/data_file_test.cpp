// The data file: the writer's layout and reading it (and files of other
// programs, whose labels carry colons) back.
#include "occam/formats/data_file.h"

#include <gtest/gtest.h>

using namespace occam::formats;

namespace {

// Compares a data file's text and its in-memory form in both directions. One small DataFile is
// formatted and matched byte for byte, then the same text is parsed and matched field by field, so
// a change to the fixture must be carried into both tests. Hand-written texts with bare line
// feeds, colons after the labels, early ends or wrong counts go straight to the parser. Every
// parse starts from a fresh DataFile and Report, so no result carries over from one text to the
// next.
DataFile two_stations() {
    DataFile d;
    d.title = "Line 10, north";
    d.site_names = {station_site_name(100), station_site_name(-50)};
    d.offsets = {100, -50};
    d.frequencies = {0.5, 8192};
    // Fields are site, frequency, type, datum and error. Site and frequency are one-based
    // positions in the lists above, so {2, 2, 5, ...} means the second site at 8192. The block
    // count is the number of records, here 3, not sites times frequencies (4).
    d.records = {{1, 1, 1, 2.0, 0.05}, {1, 2, 2, 45.0, 1.4}, {2, 2, 5, 1.5, 0.1}};
    return d;
}

}  // namespace

TEST(DataFile, GoldenLayout) {
    const std::string expected =
        "FORMAT            OCCAM2MTDATA_1.0\r\n"
        "TITLE             Line 10, north\r\n"
        "SITES             2\r\n"
        "station_100.0\r\n"
        "station_-50.0\r\n"
        "OFFSETS\r\n"
        "       100.0\r\n"
        "       -50.0\r\n"
        "FREQUENCIES       2\r\n"
        "  5.0000e-01\r\n"
        "  8.1920e+03\r\n"
        "NO.DATABLOCKS     3\r\n"
        "SITE,FREQUENCY,DATATYPE,DATUM,ERROR\r\n"
        "     1           1       1   2.0000e+00  5.0000e-02\r\n"
        "     1           2       2   4.5000e+01  1.4000e+00\r\n"
        "     2           2       5   1.5000e+00  1.0000e-01\r\n";
    EXPECT_EQ(format_data_file(two_stations()), expected);
    // The field widths 6 + 12 + 8 + 13 + 12 make 51, so the record comes without its line end.
    EXPECT_EQ(format_data_record(1, 1, 1, 2.0, 0.05).size(), 51u);
}

TEST(DataFile, ScratchRecordsTakeTheFrequencyPosition) {
    // Written for the 7th master frequency; only the 3rd, 5th and 7th got
    // data, so the data file refers to frequency 3.
    const std::string scratch = format_scratch_record(2, 8192, 6, 12.5, 0.7);
    EXPECT_EQ(scratch, "     2  8.1920e+03       6   1.2500e+01  7.0000e-01");
    // Both formats give the second field 12 characters, so replacing "  8.1920e+03" by the padded
    // position 3 leaves the other columns where they were.
    EXPECT_EQ(renumber_scratch_record(scratch, 3), format_data_record(2, 3, 6, 12.5, 0.7));
}

TEST(DataFile, WrittenFileReadsBackCompletely) {
    const DataFile d = two_stations();
    DataFile back;
    Report report;
    ASSERT_TRUE(parse_data_file(format_data_file(d), "occamdat", DataReadLevel::Full, back, report))
        << report.text();
    EXPECT_EQ(back.title, d.title);
    EXPECT_EQ(back.site_names, d.site_names);
    EXPECT_EQ(back.offsets, d.offsets);
    // Exact comparison works because 0.5 and 8192 lose nothing in the four decimals written; a
    // value with more digits would come back rounded.
    EXPECT_EQ(back.frequencies, d.frequencies);
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(back.records[2].site, 2);
    EXPECT_EQ(back.records[2].frequency, 2);
    EXPECT_EQ(back.records[2].type, 5);
    EXPECT_DOUBLE_EQ(back.records[1].datum, 45.0);
    EXPECT_DOUBLE_EQ(back.records[1].error, 1.4);
}

TEST(DataFile, LabelsWithOrWithoutColonAndTitles) {
    const char* with_colons =
        "FORMAT:           OCCAM2MTDATA_1.0\n"
        "TITLE:\n"
        "SITES:            2\n"
        "   S00  \n"
        "S01\n"
        "OFFSETS (M):      \n"
        "   0.0  63.3\n";
    DataFile d;
    Report report;
    // The Sites level is satisfied once the offsets are read, so the text may end there. Both
    // offsets stand on one line, while the writer puts one on each.
    ASSERT_TRUE(parse_data_file(with_colons, "d", DataReadLevel::Sites, d, report))
        << report.text();
    EXPECT_EQ(d.title, "");  // a title line of the label alone
    EXPECT_EQ(d.site_names, (std::vector<std::string>{"   S00  ", "S01"}));  // blanks kept
    EXPECT_EQ(d.offsets, (std::vector<double>{0.0, 63.3}));
}

TEST(DataFile, FaultsAreReported) {
    struct Case {
        const char* text;
        const char* message;
        // One-based. Text that ends early is reported at its last line: two sites with a single
        // offset make seven lines, hence 7. A bad record is reported at its own line, 11.
        int line;
    };
    const Case cases[] = {
        {"FORMAT OCCAM2MTMOD_1.0\r\n", "The file does not have the correct format", 1},
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 0\r\n",
         "The file does not have any sites defined", 3},
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES\r\n",
         "The file does not have any sites defined", 3},
        // Ends inside the offsets.
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 2\r\na\r\nb\r\nOFFSETS\r\n1.0\r\n", nullptr,
         7},
        // A site count too large runs into the OFFSETS line.
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 2\r\na\r\nOFFSETS\r\n1.0\r\n", nullptr, 6},
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 1\r\na\r\nOFFSETS\r\n1.0\r\nFREQUENCIES "
         "0\r\n",
         "The file does not have any frequencies defined", 7},
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 1\r\na\r\nOFFSETS\r\n1.0\r\nFREQUENCIES 1\r\n"
         "1.0\r\nNO.DATABLOCKS 0\r\n",
         "The file does not have any data values defined", 9},
        // A record of another site than the list holds, and a short record.
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 1\r\na\r\nOFFSETS\r\n1.0\r\nFREQUENCIES 1\r\n"
         "1.0\r\nNO.DATABLOCKS 1\r\nSITE\r\n2 1 1 1.0 0.1\r\n",
         "The site number 2 is outside the site list (1 to 1)", 11},
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 1\r\na\r\nOFFSETS\r\n1.0\r\nFREQUENCIES 1\r\n"
         "1.0\r\nNO.DATABLOCKS 1\r\nSITE\r\n1 1 1 1.0\r\n",
         nullptr, 11},
        // Fewer records than the count.
        {"FORMAT OCCAM2MTDATA_1.0\r\nTITLE t\r\nSITES 1\r\na\r\nOFFSETS\r\n1.0\r\nFREQUENCIES 1\r\n"
         "1.0\r\nNO.DATABLOCKS 2\r\nSITE\r\n1 1 1 1.0 0.1\r\n",
         nullptr, 11},
    };
    for (const auto& c : cases) {
        DataFile d;
        Report report;
        EXPECT_FALSE(parse_data_file(c.text, "occamdat", DataReadLevel::Full, d, report)) << c.text;
        // Cases with a null message only require some text in the report.
        if (c.message) {
            EXPECT_EQ(report.message, c.message) << c.text;
        }
        EXPECT_FALSE(report.message.empty());
        EXPECT_EQ(report.line, c.line) << c.text;
        EXPECT_EQ(report.file, "occamdat");
    }
}
