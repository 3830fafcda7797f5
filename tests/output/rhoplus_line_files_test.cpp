// The rho+ files of a line: station files and run file byte for byte, the
// names of stations that round alike, and what is refused or left behind.
#include "output/rhoplus_line_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "output_fixture.h"
#include "reduction/state.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace {

using testenv::file_bytes;
using testenv::folder_entries;
using testenv::fresh_folder;

using output::RhoplusLineReport;

// The sub-folder comes second in the request but last here, so a test that leaves it out gets an
// empty string. The files then go straight into the output folder, as the 600N and 200N cases
// show.
output::RhoplusLineRequest request_for(const QString& folder, const QString& line,
                                       const QString& sub = {}) {
    return {folder, sub, line, 0, QStringLiteral("ExHy"), 50.0f};
}

// The survey is opened once for the whole suite, so a test must not change it. What a test writes
// goes into a folder it gets from fresh_folder, which keeps the exact directory listings below
// valid.
class RhoplusLineFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { output_test::open_output_survey(QStringLiteral("rhoplus.mdb")); }
    // The survey and reduction states are global to the process, so they are reset here to keep
    // this survey from reaching suites that run later.
    static void TearDownTestSuite() {
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
    }
    // GoogleTest builds a new fixture object for each test, so rows never pass between tests.
    // Calls within one test do share this exchange, and a later call meets the rows an earlier one
    // left.
    output::RhoplusExchange exchange_;
};

TEST_F(RhoplusLineFiles, TwoStationsMatchTheGoldenFilesInANewSubFolder) {
    const QString folder = fresh_folder();
    std::vector<int> counts;
    // The blanks around L300 are deliberate: the folder made must be the trimmed name.
    const auto report = output::write_rhoplus_line_files(request_for(folder, "300", " L300 "),
                                                         output::RhoplusSettings{}, exchange_,
                                                         [&](int rows) { counts.push_back(rows); });
    ASSERT_EQ(report.status, RhoplusLineReport::Written)
        << report.messages.join('\n').toStdString();
    EXPECT_TRUE(report.messages.isEmpty());
    const QString target = folder + "/L300";
    EXPECT_EQ(report.target_folder, target);
    EXPECT_EQ(report.rows, 4);
    // The callback receives a running total, not the rows of one station: two rows after station
    // 10, then 2 + 2 = 4 after station 20.
    EXPECT_EQ(counts, (std::vector<int>{2, 4}));
    EXPECT_EQ(folder_entries(target), (QStringList{"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"}));
    // The comparison is of raw bytes, so a changed line ending or column width fails it as surely
    // as a changed number.
    for (const QString name : {"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"})
        EXPECT_EQ(file_bytes(target + '/' + name),
                  file_bytes(testenv::data_path("rhoplus_line/" + name)))
            << name.toStdString();
    EXPECT_EQ(report.run_file, target + "/tmd_run.sh");
    // The byte comparison cannot see file permissions, so the execute bit of the script needs its
    // own check.
    EXPECT_TRUE(QFileInfo(report.run_file).isExecutable());
    // The last station's rows stay for the inversion.
    EXPECT_EQ(exchange_.row_count, 2);
    EXPECT_FLOAT_EQ(exchange_.rows[1].resistivity, 400);

    // Again into the existing sub-folder: the files are replaced, nothing
    // else appears.
    QFile::remove(target + "/tmd_10.dat");
    // One file was removed and two were left, so this run covers both creating and overwriting. It
    // also passes no callback, which makes that argument optional.
    const auto again = output::write_rhoplus_line_files(request_for(folder, "300", "L300"),
                                                        output::RhoplusSettings{}, exchange_);
    EXPECT_EQ(again.status, RhoplusLineReport::Written);
    EXPECT_EQ(folder_entries(target), (QStringList{"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"}));
    // A second entry here would mean that the padded and the plain name had led to different
    // folders.
    EXPECT_EQ(folder_entries(folder), QStringList{"L300"});
}

TEST_F(RhoplusLineFiles, StationsRoundingAlikeAndStationsWithoutDataGetTheirOwnLines) {
    // 600N: 12.2 and 12.4 both round to 12. 200N: station 200 is switched
    // off (no file, no run line) and 162.5 keeps its rounded name.
    struct Case {
        const char* line;
        QStringList files;
        // The run file ends its lines with a bare LF, while the station files use CR LF. The
        // commands follow station order.
        QByteArray run;
    } const cases[] = {
        {"600N",
         {"tmd_12.2.dat", "tmd_12.4.dat", "tmd_run.sh"},
         "#!/bin/sh\nrhopp < tmd_12.2.dat\nrhopp < tmd_12.4.dat\n"},
        {"200N",
         {"tmd_100.dat", "tmd_150.dat", "tmd_163.dat", "tmd_run.sh"},
         "#!/bin/sh\nrhopp < tmd_100.dat\nrhopp < tmd_150.dat\nrhopp < tmd_163.dat\n"},
    };
    // 162.5 becomes 163, so a half rounds up; rounding half to even would give 162. Only stations
    // that would share a rounded name keep their decimals, as 12.2 and 12.4 do.
    for (const Case& c : cases) {
        const QString folder = fresh_folder();
        const auto report = output::write_rhoplus_line_files(request_for(folder, c.line),
                                                             output::RhoplusSettings{}, exchange_);
        ASSERT_EQ(report.status, RhoplusLineReport::Written) << c.line;
        EXPECT_EQ(folder_entries(folder), c.files) << c.line;
        EXPECT_EQ(file_bytes(folder + "/tmd_run.sh"), c.run) << c.line;
        // Dropping the four characters of ".dat" turns tmd_12.2.dat into tmd_12.2. The root line
        // inside the file must carry that same name, decimals included, and not the rounded
        // tmd_12.
        EXPECT_TRUE(file_bytes(folder + '/' + c.files[0])
                        .contains("\r\nroot " + c.files[0].chopped(4).toLatin1() + "\r\n"));
    }
}

// The cases share one output folder, so a single emptiness check after the loop covers them
// together. It also shows that neither the missing folder "none" nor L999, whose line has no data,
// gets created.
TEST_F(RhoplusLineFiles, UnfitNamesAndMissingDataAreRefusedWithoutWritingAnything) {
    const QString folder = fresh_folder();
    output::RhoplusSettings spaced;
    // The run file puts the name unquoted after "<", where the shell would end it at the blank.
    spaced.root_name = QStringLiteral("my run");
    struct Case {
        const char* what;
        output::RhoplusLineRequest request;
        output::RhoplusSettings settings;
        RhoplusLineReport::Status status;
        const char* message;
    } const cases[] = {
        {"climbing sub-folder",
         request_for(folder, "300", "../out"),
         {},
         RhoplusLineReport::Refused,
         "The output directory \"../out\" cannot be used as a folder name: "},
        {"nested sub-folder",
         request_for(folder, "300", "a/b"),
         {},
         RhoplusLineReport::Refused,
         "The output directory \"a/b\" cannot be used as a folder name: "},
        {"dot-dot",
         request_for(folder, "300", ".."),
         {},
         RhoplusLineReport::Refused,
         "The output directory \"..\" cannot be used as a folder name: "},
        {"control character",
         request_for(folder, "300", "L3\n00"),
         {},
         RhoplusLineReport::Refused,
         "The output directory \"L3\n00\" cannot be used as a folder name: "},
        {"root name with a blank", request_for(folder, "300"), spaced, RhoplusLineReport::Refused,
         "The root name \"my run\" cannot name files"},
        {"missing output folder",
         request_for(folder + "/none", "300"),
         {},
         RhoplusLineReport::Refused,
         "The output folder \""},
        {"line without data",
         request_for(folder, "999N", "L999"),
         {},
         RhoplusLineReport::NoData,
         "There is no data for the specified line and data type"},
    };
    for (const Case& c : cases) {
        const auto report = output::write_rhoplus_line_files(c.request, c.settings, exchange_);
        EXPECT_EQ(report.status, c.status) << c.what;
        // An assertion rather than an expectation, because the next check indexes the first
        // message.
        ASSERT_EQ(report.messages.size(), 1) << c.what;
        EXPECT_TRUE(report.messages[0].startsWith(c.message))
            << c.what << ": " << report.messages[0].toStdString();
    }
    EXPECT_TRUE(folder_entries(folder).isEmpty());
    // A sub-folder of "../out", if followed, would land outside the output folder, where the
    // emptiness check cannot see it.
    EXPECT_FALSE(QFileInfo::exists(testenv::temp_dir() + "/out"));
}

TEST_F(RhoplusLineFiles, AFailureNamesTheFileAndWritesNoRunFile) {
    // A folder in the place of the second station's file: the first file is
    // written in full, the second is reported, no run file appears.
    const QString folder = fresh_folder();
    // A directory bearing the file's name blocks the write even for a user whom read-only
    // permissions would not stop, so this test needs no skip.
    ASSERT_TRUE(QDir().mkpath(folder + "/tmd_20.dat"));
    auto report = output::write_rhoplus_line_files(request_for(folder, "300"),
                                                   output::RhoplusSettings{}, exchange_);
    EXPECT_EQ(report.status, RhoplusLineReport::Failed);
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_TRUE(report.messages[0].startsWith(
        "An error occured while writing the rhoplus station data file " + folder + "/tmd_20.dat"))
        << report.messages[0].toStdString();
    // The tmd_20.dat listed here is the blocking directory itself. Station 10's file stays, since
    // a failure does not undo earlier writes.
    EXPECT_EQ(folder_entries(folder), (QStringList{"tmd_10.dat", "tmd_20.dat"}));
    EXPECT_EQ(file_bytes(folder + "/tmd_10.dat"),
              file_bytes(testenv::data_path("rhoplus_line/tmd_10.dat")));

    // A folder in the place of the run file.
    const QString second = fresh_folder();
    // Both stations can be written this time, so the failure comes at the last step.
    ASSERT_TRUE(QDir().mkpath(second + "/tmd_run.sh"));
    report = output::write_rhoplus_line_files(request_for(second, "300"), output::RhoplusSettings{},
                                              exchange_);
    EXPECT_EQ(report.status, RhoplusLineReport::Failed);
    // value(0) gives an empty string when there is no message, so the check fails instead of
    // indexing out of range.
    EXPECT_TRUE(report.messages.value(0).startsWith("An error occured while writing rhoplus data " +
                                                    second + "/tmd_run.sh: "))
        << report.messages.value(0).toStdString();
    // The path is set only for a script that was written, so a caller can tell from it whether
    // there is one to run.
    EXPECT_TRUE(report.run_file.isEmpty());
}

}  // namespace
