// Response files with and without their own header.
#include "occam/formats/response_file.h"

#include <gtest/gtest.h>

using namespace occam::formats;

namespace {

// Two sites, two frequencies, three records.
DataFile run_header() {
    // The count of 3 is binding for records without a header: a text with fewer fails to parse.
    DataFile d;
    d.title = "t";
    d.site_names = {"a", "b"};
    d.offsets = {0, 100};
    d.frequencies = {1, 10};
    d.record_count = 3;
    return d;
}

// Here the four numbers after site, frequency and type are stored as quantities 1 to 4 in that
// order, so the difference is read rather than computed.
const char* own_header =
    "FORMAT:           OCCAM2MTDATA_1.0\r\n"
    "TITLE:            t\r\n"
    "SITES:            2\r\n"
    "a\r\nb\r\n"
    "OFFSETS:\r\n"
    "0.0\r\n100.0\r\n"
    "FREQUENCIES:      2\r\n"
    "1 10\r\n"
    "DATA BLOCKS:      2\r\n"
    "SITE FREQ TYPE DATUM RESP ERR MISFIT\r\n"
    "1 2 6 45.0 44.0 1.0 1.0\r\n"
    "2 1 1 2.0 2.5 0.1 -5.0\r\n";

}  // namespace

TEST(ResponseFile, HeaderlessRecordsTakeQuantitiesOneTwoAndFour) {
    const DataFile header = run_header();
    // Columns are site, frequency, type, a number that reaches none of the quantities checked
    // below (9 in the first record), then the values for quantities 1, 2 and 4.
    const char* text =
        "1 1 1 9 2.1 2.0 1.5\r\n"
        "2 2 5 0 3.0 3.5 -0.25\r\n"
        "1 2 6 0 40 42 -0.5\r\n";
    ResponseFile r;
    Report report;
    ASSERT_TRUE(parse_response_file(text, "RESP01.resp", &header, r, report)) << report.text();
    EXPECT_FALSE(r.own_header);
    // The arguments of value() are frequency, site, kind and quantity, all counted from 1. Records
    // put the site first, so the order is swapped between text and look-up.
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 1), 2.1f);
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 4), 1.5f);
    // Quantity 3 is observed less modelled, in single precision.
    EXPECT_NEAR(r.value(1, 1, 1, 3), 0.1f, 1e-6);
    // Types 1 and 5 are resistivities, 2 and 6 phases.
    EXPECT_FLOAT_EQ(r.value(2, 2, 1, 1), 3.0f);
    // This is the third record, "1 2 6": site 1 at frequency 2, with type 6 stored as kind 2.
    EXPECT_FLOAT_EQ(r.value(2, 1, 2, 2), 42.0f);
    // No record: every quantity of both kinds missing.
    for (int kind = 1; kind <= 2; ++kind)
        for (int q = 1; q <= 4; ++q) EXPECT_EQ(r.value(1, 2, kind, q), response_missing);
}

TEST(ResponseFile, OwnHeaderRecordsCarryFourQuantities) {
    ResponseFile r;
    Report report;
    // A null header is accepted because the text brings its own site names, offsets, frequencies
    // and record count.
    ASSERT_TRUE(parse_response_file(own_header, "r.resp", nullptr, r, report)) << report.text();
    EXPECT_TRUE(r.own_header);
    EXPECT_EQ(r.site_names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.frequencies, (std::vector<double>{1, 10}));
    EXPECT_FLOAT_EQ(r.value(2, 1, 2, 1), 45.0f);
    EXPECT_FLOAT_EQ(r.value(2, 1, 2, 3), 1.0f);
    // The second record reads "2 1 1", so its misfit is found under frequency 1, site 2.
    EXPECT_FLOAT_EQ(r.value(1, 2, 1, 4), -5.0f);
}

TEST(ResponseFile, WrittenRecordsReadBack) {
    // The fields follow the order site, frequency, type, observed, modelled, misfit. The misfit
    // must come back as quantity 4, not 3.
    const std::vector<ResponseRecord> records = {{1, 1, 1, 2.25, 2.0, 1.5},
                                                 {2, 2, 6, 45.5, 44.0, -0.125}};
    const std::string text = format_response_records(records);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    DataFile header = run_header();
    // The written text has no header and only two records, so the count of 3 from run_header would
    // make the parse fail.
    header.record_count = 2;
    ResponseFile r;
    Report report;
    ASSERT_TRUE(parse_response_file(text, "RESP_ITER5.out", &header, r, report)) << report.text();
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 1), 2.25f);
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(r.value(1, 1, 1, 4), 1.5f);
    EXPECT_FLOAT_EQ(r.value(2, 2, 2, 4), -0.125f);
}

TEST(ResponseFile, OtherDataTypesAreCountedNotShownAsPhases) {
    const DataFile header = run_header();
    ResponseFile r;
    Report report;
    // Types 3 and 4 are skipped but still use up the record count: three lines satisfy a count of
    // 3 although only the last one is stored.
    ASSERT_TRUE(
        parse_response_file("1 1 3 0 0.1 0.2 0.3\r\n1 1 4 0 0.1 0.2 0.3\r\n1 1 2 0 5 6 7\r\n", "r",
                            &header, r, report));
    EXPECT_EQ(r.skipped_records, 2);
    EXPECT_FLOAT_EQ(r.value(1, 1, 2, 1), 5.0f);
}

TEST(ResponseFile, FaultsAreReported) {
    const DataFile header = run_header();
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"1 1 1 0 1 2 3\r\n2 2 5 0 1 2 3\r\n", 2},                   // fewer records than the count
        {"1 1 1 0 1 2 3\r\n3 1 1 0 1 2 3\r\n1 1 1 0 1 2 3\r\n", 2},  // site 3 of 2
        {"1 1 1 0 1 2 3\r\n1 0 1 0 1 2 3\r\n1 1 1 0 1 2 3\r\n", 2},  // frequency 0
        {"1 1 1 0 1 2\r\n", 1},                                      // a value missing
    };
    for (const auto& c : cases) {
        // A fresh report for each case keeps a line number from an earlier failure from satisfying
        // the check.
        ResponseFile r;
        Report report;
        EXPECT_FALSE(parse_response_file(c.text, "RESP02.resp", &header, r, report)) << c.text;
        EXPECT_EQ(report.line, c.line) << c.text;
        EXPECT_EQ(report.file, "RESP02.resp");
    }
    // No header at all to go by.
    ResponseFile r;
    Report report;
    // Without a header there are no sites, frequencies or record count to check the records
    // against, so the parse fails.
    EXPECT_FALSE(parse_response_file("1 1 1 0 1 2 3\r\n", "x", nullptr, r, report));
    // Its own header with zero sites.
    std::string zero = own_header;
    // Both strings are 19 characters long, so only the digit changes and the rest of the header
    // stays as it was.
    zero.replace(zero.find("SITES:            2"), 19, "SITES:            0");
    EXPECT_FALSE(parse_response_file(zero, "x", nullptr, r, report));
    // The report was already filled by the failed call before, so this also shows that a later
    // failure replaces the message.
    EXPECT_EQ(report.message, "The file does not have any sites defined");
}
