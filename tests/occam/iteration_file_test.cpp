// Startup and iteration files: the writer's layout, and reading both
// variants by their labels.
#include "occam/formats/iteration_file.h"

#include <gtest/gtest.h>

using namespace occam::formats;

namespace {

// Tests the startup file writer together with two readers: one takes just the model and data file
// names, the other the header numbers and, on request, the parameter values. The five-parameter
// settings produce the golden text, which is then passed through both readers, so writer and
// readers must agree on the layout. A hand-written FLEX header supplies the other variant. The
// remaining tests use minimal headers to fix the rounding of the iteration number, the free layout
// of values and the line reported on failure.
StartupSettings five_parameters() {
    StartupSettings s;
    // The blanks around this text and the model file name must not reach the file; the golden
    // layout shows both trimmed.
    s.description = "  Line 10 ";
    s.model_file = " inmodel ";
    s.data_file = "occamdat";
    s.date_text = format_startup_date(2012, 2, 5);
    s.max_iterations = 20;
    s.required_tolerance = 1.5;
    s.parameter_count = 5;
    s.start_value = 2.0;  // log10 of 100 ohm-m
    return s;
}

// Differs from the 1.0 variant in the case and wording of its labels, such as "Lagrange Value" for
// PMU and "Param Count" for NO. PARMS, and in additional lines starting with "!". It announces
// five parameters but holds no values, so a test that wants them appends them.
const char* flex_header =
    "Format:             OCCAMITER_FLEX\n"
    "Description:        hand edited\n"
    "Model File:         model\n"
    "Data File:          data\n"
    "Date/Time:          now\n"
    "Iterations to run:  100\n"
    "Target Misfit:       1.000\n"
    "Roughness Type:       1\n"
    "Diagonal Penalties: 0\n"
    "Stepsize Cut Count:   8\n"
    "!Model Limits:        min,max\n"
    "!Model Value Steps:   stepsize\n"
    "Debug Level:          1\n"
    "Iteration:           12\n"
    "Lagrange Value:       0.52\n"
    "Roughness Value:       240.5\n"
    "Misfit Value:         0.99\n"
    "Misfit Reached:       1\n"
    "Param Count:        5\n";

}  // namespace

TEST(StartupFile, GoldenLayoutWithFiveParameters) {
    // Values are right-aligned in 15 characters, four to a line, so the fifth starts a second
    // line.
    const std::string expected =
        "FORMAT:           OCCAMITER_1.0\r\n"
        "DESCRIPTION:      Line 10\r\n"
        "MODEL FILE:       inmodel\r\n"
        "DATA FILE:        occamdat\r\n"
        "DATE/TIME:        05-February-2012\r\n"
        "MAX ITER:         20\r\n"
        "REQ TOL:          1.5\r\n"
        "IRUF:             1\r\n"
        "DEBUG LEVEL:      1\r\n"
        "ITERATION:        0\r\n"
        "PMU:              5.0\r\n"
        "RLAST:            1.e+07\r\n"
        "TLAST:            100\r\n"
        "IFFTOL:           0\r\n"
        "NO. PARMS:        5\r\n"
        "         2.0000         2.0000         2.0000         2.0000\r\n"
        "         2.0000\r\n";
    EXPECT_EQ(format_startup_file(five_parameters()), expected);
}

TEST(StartupFile, ValueLinesFollowTheParameterCount) {
    StartupSettings s = five_parameters();
    struct Case {
        long n;
        int value_lines;
    };
    // Eight values fill two lines exactly and must not leave an empty third; ten need three (4 + 4
    // + 2), and zero must write none.
    for (const Case c : {Case{0, 0}, Case{4, 1}, Case{8, 2}, Case{10, 3}}) {
        s.parameter_count = c.n;
        const std::string text = format_startup_file(s);
        int lines = 0;
        // Stepping over the two characters just found is what moves the search on; without it find
        // would return the same position forever.
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        // The header takes 15 lines, as in the golden layout; the rest are value lines.
        EXPECT_EQ(lines - 15, c.value_lines) << c.n;
    }
    // A whole-number tolerance still carries a point.
    s.required_tolerance = 1;
    EXPECT_NE(format_startup_file(s).find("REQ TOL:          1.0\r\n"), std::string::npos);
}

TEST(StartupFile, WrittenStartupReadsBack) {
    const std::string text = format_startup_file(five_parameters());
    std::string model, data;
    Report report;
    ASSERT_TRUE(parse_startup_file(text, "startup", model, data, report)) << report.text();
    EXPECT_EQ(model, "inmodel");
    EXPECT_EQ(data, "occamdat");

    IterationFile it;
    ASSERT_TRUE(parse_iteration_file(text, "startup", true, it, report)) << report.text();
    EXPECT_EQ(it.variant, "1.0");
    EXPECT_EQ(it.iteration, 0);
    EXPECT_DOUBLE_EQ(it.lagrange, 5.0);
    // Written as "1.e+07", so the reader has to accept a point with no digit after it.
    EXPECT_DOUBLE_EQ(it.roughness, 1e7);
    EXPECT_DOUBLE_EQ(it.misfit, 100);
    EXPECT_EQ(it.parameter_count, 5);
    // Entry 0 is a zero placeholder and parameter p is at values[p], so five parameters give six
    // entries.
    EXPECT_EQ(it.values, (std::vector<double>{0, 2, 2, 2, 2, 2}));
}

TEST(StartupFile, AcceptsFlexAndRefusesOtherFiles) {
    std::string model, data;
    Report report;
    // The names alone are needed here, so the missing five values do not matter.
    EXPECT_TRUE(parse_startup_file(flex_header, "Startup", model, data, report)) << report.text();
    EXPECT_EQ(model, "model");

    EXPECT_FALSE(parse_startup_file("FORMAT: OCCAM2MTDATA_1.0\r\n", "x", model, data, report));
    EXPECT_EQ(report.message, "The file does not have the correct format");
    EXPECT_EQ(report.line, 1);

    // Only three lines: no data file line.
    EXPECT_FALSE(
        parse_startup_file("FORMAT:           OCCAMITER_1.0\r\nDESCRIPTION:      d\r\n"
                           "MODEL FILE:       m\r\n",
                           "startup", model, data, report));
    EXPECT_FALSE(report.message.empty());
    EXPECT_EQ(report.file, "startup");
}

TEST(IterationFile, FlexReadByLabelsWithOptionalLines) {
    const std::string text = std::string(flex_header) + "  1.0 2.0 3.0 4.0 5.0 \n";
    IterationFile it;
    Report report;
    ASSERT_TRUE(parse_iteration_file(text, "ITER12.iter", true, it, report)) << report.text();
    EXPECT_EQ(it.variant, "FLEX");
    EXPECT_EQ(it.iteration, 12);
    EXPECT_DOUBLE_EQ(it.lagrange, 0.52);
    EXPECT_DOUBLE_EQ(it.roughness, 240.5);
    EXPECT_DOUBLE_EQ(it.misfit, 0.99);
    EXPECT_EQ(it.values, (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

TEST(IterationFile, IterationNumberIsRoundedHalfToEven) {
    // Both halves are needed: rounding halves up would turn 2.5 into 3, and rounding them down
    // would turn 3.5 into 3.
    for (const auto& [text, expected] : {std::pair{"12", 12}, {"2.5", 2}, {"3.5", 4}}) {
        const std::string file = std::string(
                                     "FORMAT:           OCCAMITER_1.0\r\n"
                                     "ITERATION:        ") +
                                 text + "\r\nPMU: 1\r\nRLAST: 2\r\nTLAST: 3\r\nNO. PARMS: 0\r\n";
        IterationFile it;
        Report report;
        ASSERT_TRUE(parse_iteration_file(file, "i", false, it, report)) << report.text();
        EXPECT_EQ(it.iteration, expected) << text;
    }
}

TEST(IterationFile, ValuesInAnyLayoutReadTheSame) {
    const std::string head =
        "FORMAT: OCCAMITER_1.0\r\nITERATION: 1\r\nPMU: 1\r\nRLAST: 2\r\n"
        "TLAST: 3\r\nNO. PARMS: 5\r\n";
    IterationFile a, b;
    Report report;
    ASSERT_TRUE(parse_iteration_file(head + "1 2 3 4 5\r\n", "a", true, a, report));
    // Values are gathered by count, across line ends and blank lines, until all five are found.
    ASSERT_TRUE(
        parse_iteration_file(head + "1\r\n\r\n2\r\n\r\n3\r\n4\r\n\r\n5\r\n", "b", true, b, report));
    EXPECT_EQ(a.values, b.values);
}

TEST(IterationFile, FaultsAreReportedWithTheirLine) {
    const std::string head =
        "FORMAT: OCCAMITER_1.0\r\nITERATION: 1\r\nPMU: 1\r\nRLAST: 2\r\n"
        "TLAST: 3\r\nNO. PARMS: 5\r\n";
    IterationFile it;
    // A marker that differs from the 1 in the file, so that a partly applied parse would show.
    it.iteration = 77;
    Report report;
    // Truncated values.
    EXPECT_FALSE(parse_iteration_file(head + "1 2 3\r\n", "ITER01", true, it, report));
    EXPECT_EQ(report.file, "ITER01");
    // The header takes six lines, so the short value list is on the seventh.
    EXPECT_EQ(report.line, 7);
    EXPECT_NE(report.message.find("3 of its 5"), std::string::npos);
    EXPECT_EQ(it.iteration, 77);  // nothing taken from a failed file

    // A header-only read does not need the values.
    EXPECT_TRUE(parse_iteration_file(head + "1 2 3\r\n", "ITER01", false, it, report));
    EXPECT_TRUE(it.values.empty());

    // No iteration line, a non-number, a header cut short.
    EXPECT_FALSE(
        parse_iteration_file("FORMAT: OCCAMITER_1.0\r\nPMU: 1\r\nRLAST: 2\r\nTLAST: 3\r\n"
                             "NO. PARMS: 0\r\n",
                             "i", false, it, report));
    EXPECT_NE(report.message.find("ITERATION"), std::string::npos);
    EXPECT_FALSE(
        parse_iteration_file("FORMAT: OCCAMITER_1.0\r\nITERATION: twelve\r\nPMU: 1\r\n"
                             "RLAST: 2\r\nTLAST: 3\r\nNO. PARMS: 0\r\n",
                             "i", false, it, report));
    EXPECT_EQ(report.line, 2);
    EXPECT_FALSE(
        parse_iteration_file("FORMAT: OCCAMITER_1.0\r\nITERATION: 1\r\n", "i", false, it, report));
    // PMU, RLAST and TLAST are absent as well, yet the message names the parameter count.
    EXPECT_NE(report.message.find("parameter count"), std::string::npos);
}

TEST(IterationFile, HugeCountsInAShortFileFailCleanly) {
    IterationFile it;
    Report report;
    EXPECT_FALSE(
        parse_iteration_file("FORMAT: OCCAMITER_1.0\r\nITERATION: 1\r\nPMU: 1\r\nRLAST: 2\r\n"
                             "TLAST: 3\r\nNO. PARMS: 1e15\r\n1 2\r\n",
                             "ITER", true, it, report));
    EXPECT_EQ(report.line, 7);
}
