// The EM1DFM observation reader on small inline files: blocks, lines and
// the two kinds of frequency line, letter case, and the faults it refuses;
// then the importer in import runs into a survey, again and again.
#include "import/em1dfm.h"

#include <QDateTime>
#include <QFile>

#include "import_run_fixture.h"
#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

using testenv::write_file;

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

// A non-fatal EXPECT is used because the fatal ASSERT macros can only stand in functions that
// return void. After a failed read the test therefore goes on with whatever f holds, so callers
// that index into the blocks first assert how many there are.
Em1dfmFile read_ok(const QByteArray& bytes) {
    Em1dfmFile f;
    ImportProblem p;
    EXPECT_TRUE(read_em1dfm(bytes, f, p)) << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

}  // namespace

TEST(Em1dfmReader, BlocksLinesAndValues) {
    const auto f = read_ok(kFile);
    // Fatal on purpose: the references below index blocks 0 to 2, which must exist. The comment
    // line in kFile contains both keywords, so a reader that searched the whole line for them
    // would go wrong here.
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
    // This station line is indented, yet it still opens a block under the last LINE name read
    // before it.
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
    // Value numbers start at 1 and the arrays at 0, hence m - 1. The four values of a frequency
    // line are held twice, as values 1 to 4 and again as 5 to 8: 0.5 from token 6 of the B line is
    // both value 3 and value 7. Token 5 of a B line and token 4 of a Q line, both 0 here, are not
    // stored as values.
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(r.value(0, m), both[m - 1]) << m;
        EXPECT_EQ(r.value(0, m + 4), both[m - 1]) << m;
        EXPECT_EQ(r.value(1, m), quad[m - 1]) << m;
        EXPECT_EQ(r.value(1, m + 4), quad[m - 1]) << m;
    }
    for (int i = 0; i < 2; ++i) {
        // The remaining slots differ: 9 to 18 are marked missing, while 19 and 20 must be a real
        // 0. The equality test also relies on missing_value being an ordinary number, since a NaN
        // would not equal itself.
        for (int m = 9; m <= 18; ++m) EXPECT_EQ(r.value(i, m), missing_value);
        EXPECT_EQ(r.value(i, 19), 0.0f);
        EXPECT_EQ(r.value(i, 20), 0.0f);
    }
    // Flags 1 and 2 follow the first and second value of a frequency. The B line with 10 and 2
    // sets both; flag 2 stays 0 when the second value is missing, as on the Q line, or negative,
    // as with -3.25 in the first block.
    EXPECT_EQ(r.flag(0, 1), 1);
    EXPECT_EQ(r.flag(0, 2), 1);
    EXPECT_EQ(r.flag(1, 1), 1);
    EXPECT_EQ(r.flag(1, 2), 0);          // quadrature only: no second value
    EXPECT_EQ(a.reading.flag(0, 2), 0);  // a second value below 0

    const auto& c = f.blocks[2];
    // The name comes from a line with extra blanks before and after it, and none of them may end
    // up in the name.
    EXPECT_EQ(c.line_name, QStringLiteral("1300S"));
    EXPECT_EQ(c.station, 200.0);
    EXPECT_EQ(c.map_x, double(missing_value));  // an empty token: no position
    EXPECT_EQ(c.map_y, 7000.0);
    EXPECT_EQ(c.reading.value(0, 4), 0.1f);  // a lower-case b counts
}

// Changing the case of the whole text covers keywords, line names and the B and Q letters at once.
// The whole data and mask containers are compared, so values and flags no other check names are
// covered too.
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
    // The loop only shows that both readings agree with each other; this fixes the result itself,
    // since the lower-case text says 1200n.
    EXPECT_EQ(lower.blocks[1].line_name, QStringLiteral("1200N"));
}

// A file without any station line is no fault: the read succeeds and hands back an empty list,
// even when a LINE line is present.
TEST(Em1dfmReader, TitleOnlyGivesNoBlock) {
    EXPECT_TRUE(read_ok("FREQUENCY DOMAIN EM DATA\n").blocks.empty());
    EXPECT_TRUE(read_ok("FREQUENCY DOMAIN EM DATA\nLINE 5\n\n").blocks.empty());
}

TEST(Em1dfmReader, FaultsRefuseTheFileWithTheirLine) {
    const QByteArray title = "FREQUENCY DOMAIN EM DATA\nLINE 1\n";
    struct Case {
        const char* name;
        QByteArray text;
        // The line the fault must be reported on, or 0 when it concerns the file as a whole, as
        // with binary content.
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
        // Fresh objects for each case, so neither blocks nor a problem from the case before can
        // satisfy the checks.
        Em1dfmFile f;
        ImportProblem p;
        EXPECT_FALSE(read_em1dfm(c.text, f, p));
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.contains))) << p.what.toStdString();
        EXPECT_TRUE(f.blocks.empty());  // nothing read is handed on
    }
}

namespace {

using import_test::ImportRun;
using Em1dfmImport = ImportRun;

// Sets the day a file was last written.
void set_written(const QString& path, const QDate& day) {
    // The file must be open for its time to be set, and ReadWrite keeps its contents where
    // WriteOnly would truncate them. ReadWrite also creates a file that is absent, so call this
    // only once the file is in place.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Noon keeps the calendar day the same under any shift between local time and UTC of less than
    // twelve hours.
    ASSERT_TRUE(f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}

}  // namespace

TEST_F(Em1dfmImport, BlocksBecomeQPReadingsOfTheirOwnStations) {
    list("line1200.obs", fixture("em1dfm/line1200.obs"));
    list("line1400_lower.obs", fixture("em1dfm/line1400_lower.obs"));
    set_written(path_in("line1200.obs"), QDate(2024, 2, 3));
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user(),
              QStringList{"Data import complete\n\n2 files imported, 0 failed, 0 skipped"});

    // One header row per file, dated the day the file was written.
    auto ft = survey_db::survey_database.prepare(
        "SELECT DateCollected, EventNumber, Filter, DipoleLength, Orientation FROM FileTable "
        "ORDER BY ID");
    // Rows come in ID order, so the first must be line1200.obs, the only file given a fixed day.
    // The third step must fail, which proves there are exactly two rows.
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_text(0), QStringLiteral("2024-02-03"));
    EXPECT_EQ(ft.get_int(1), 0);
    EXPECT_EQ(ft.get_text(2), QStringLiteral("Em1dfm"));
    EXPECT_EQ(ft.get_double(3), 100.0);
    EXPECT_EQ(ft.get_double(4), 0.0);
    ASSERT_TRUE(ft.step());
    EXPECT_FALSE(ft.step());

    // Each block one "QP" reading: its line and station, the next event.
    struct Expected {
        const char* line;
        double station;
        int event;
        int frequencies;
    };
    // Events count on through a file, across its change from 1200N to 1300N, and begin again at 0
    // with the next file.
    const Expected expected[] = {
        {"1200N", 100, 0, 3}, {"1200N", 200, 1, 2}, {"1300N", 100, 2, 2}, {"1400N", 100, 0, 2}};
    const auto rows = raw_readings();
    ASSERT_EQ(rows.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].LineNumber, QLatin1String(expected[k].line));
        EXPECT_EQ(rows[k].Station, expected[k].station);
        EXPECT_EQ(rows[k].EventNumber, expected[k].event);
        EXPECT_EQ(rows[k].DataType, QStringLiteral("QP"));
        EXPECT_EQ(rows[k].DipoleLength, 100.0f);
        EXPECT_EQ(rows[k].values.count, expected[k].frequencies);
    }
    // Station 100 of line 1200N, stored in ascending frequency: 900 Hz is
    // its quadrature-only line, 56000 Hz a both-parts line.
    const auto& v = rows[0].values;
    // The reader keeps file order, here 56000, 7200, 900, while storage sorts ascending. The
    // values must move along with their frequencies, so the last line of the block is now index 0
    // and the first is index 2.
    EXPECT_EQ(v.frequencies, (std::vector<float>{900, 7200, 56000}));
    const float q[4] = {55.0f, missing_value, 2.5f, missing_value};
    const float b[4] = {152.4f, -12.7f, 4.1f, 2.2f};
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(v.value(0, m), q[m - 1]);
        EXPECT_EQ(v.value(2, m), b[m - 1]);
    }
    EXPECT_EQ(v.flag(0, 2), 0);
    EXPECT_EQ(v.flag(2, 1), 1);

    // Positions from the station lines.
    EXPECT_EQ(station_position("1200N", 200), (std::vector<double>{5112.5, 7340.0, 14.0}));
    EXPECT_EQ(station_position("1400N", 100), (std::vector<double>{5012.5, 7540.0, 10.0}));
    // Every block averaged and merged as "QP".
    EXPECT_EQ(imported_reading_groups.size(), 4u);
    // Types 1 and 2 are the averaged and the merged rows, and each of the four stations has one of
    // either kind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1 AND "
                     "DataType = 'QP'"),
              4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2 AND "
                     "DataType = 'QP'"),
              4);
}

TEST_F(Em1dfmImport, ImportingTheSameFileAgainAddsNothing) {
    list("line1200.obs", fixture("em1dfm/line1200.obs"));
    // Written long before the day of the import: the file's date does not
    // depend on the day it is imported.
    set_written(path_in("line1200.obs"), QDate(2019, 7, 1));
    run_import(1, settings);
    const auto first = table_counts();
    EXPECT_EQ(first, (std::vector<int>{1, 3 * 3, 3, 3, 1}));  // raw, averaged, merged
    run_import(1, settings);
    EXPECT_EQ(table_counts(), first);
    // Repeating the import must neither add a second header row for this day nor move the existing
    // one to the day of the import.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable WHERE DateCollected = '2019-07-01'"), 1);
}

TEST_F(Em1dfmImport, BadFilesAreNamedWithTheirFaultAndStoreNothing) {
    const QByteArray good = fixture("em1dfm/line1200.obs");
    // Works on a copy, so each case starts from the intact fixture. The check matters because
    // replace does nothing when the text is not found, and the case would then feed in a good file
    // unnoticed.
    auto edited = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray b = good;
        EXPECT_TRUE(b.contains(from));
        return b.replace(from, to);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"cut.obs", good.left(good.indexOf("900 Q 55.0")),
         ", line 4: the station line announces 3 frequency lines, but the file holds only 2 "
         "more lines"},
        {"noletter.obs", edited("7200 B 98.2", "7200 98.2"),
         ", line 6: the frequency line holds neither B"},
        {"letters.obs", edited("152.4", "15x.4"),
         ", line 5: the value 1 (token 3, \"15X.4\") is not a number"},
        {"absurd.obs", edited("12.3 3", "12.3 2000000000"),
         ", line 4: the station line announces 2000000000 frequency lines"},
        {"short.obs", edited("56000 B 160.1 -10.2 0 4.4 2.0", "56000 B 160.1 -10.2 0 4.4"),
         ", line 9: the B line has no value 4 (token 7)"},
    };
    expect_broken_files_told(cases, "line1400_lower.obs", fixture("em1dfm/line1400_lower.obs"));
    // A fatal failure inside a helper returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    // Only line1400_lower.obs is stored: one station, raw, averaged, merged.
    EXPECT_EQ(table_counts(), (std::vector<int>{1, 3, 1, 1, 1}));
}

TEST_F(Em1dfmImport, HeaderValuesRepeatedStationAndScan) {
    // A reference to the program's shared header, filled by hand because this test calls the
    // importer directly instead of through a run.
    auto& h = importer::current_file_header;
    h.SurveyFile = QStringLiteral("twice.obs");
    h.DateCollected = QDate(2024, 2, 3);
    h.SampleRate = 1;
    // What a file before may have left; none of it is this file's.
    h.Station = survey_db::no_station;
    h.StationSpacing = 0;
    h.Orientation = 33;
    h.Filter = QStringLiteral("CSAMT");
    h.EventNumber = 7;
    const QString path = path_in("twice.obs");
    write_file(path,
               "FREQUENCY DOMAIN EM DATA\nLINE 5\nSTAT 10 0 0 0 1\n100 B 1 2 0 3 4\n"
               "STAT 10 0 0 0 1\n1000 Q 5 0 6\n");

    // Starts at 1 so that the 0 checked below must have been set by the call.
    int ierr = 1;
    // First argument 0 only scans: both blocks are read and counted, but neither the tables nor
    // the reading groups change. The same file is then stored with 1.
    auto report = importer::import_em1dfm_file(0, path, h, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(report.blocks_read, 2);
    EXPECT_EQ(table_counts(), (std::vector<int>{0, 0, 0, 0, 0}));  // a scan stores nothing
    EXPECT_TRUE(importer::imported_reading_groups.empty());

    // Cleared again so that the storing call also starts without a station, whatever the scan left
    // in the header.
    h.Station = survey_db::no_station;
    report = importer::import_em1dfm_file(1, path, h, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(report.blocks_stored, 2);
    auto ft = survey_db::survey_database.prepare(
        "SELECT Station, StationSpacing, Orientation, Filter, EventNumber, DipoleLength "
        "FROM FileTable");
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_double(0), 0.0);    // no station given: 0
    EXPECT_EQ(ft.get_double(1), 100.0);  // and a step of 100
    EXPECT_EQ(ft.get_double(2), 0.0);
    EXPECT_EQ(ft.get_text(3), QStringLiteral("Em1dfm"));
    EXPECT_EQ(ft.get_int(4), 0);
    EXPECT_EQ(ft.get_double(5), 100.0);
    // The same line and station twice: two readings, one group.
    const auto rows = raw_readings();
    ASSERT_EQ(rows.size(), 2u);
    // Numbering starts at 0 although the header held 7 before the import.
    EXPECT_EQ(rows[0].EventNumber, 0);
    EXPECT_EQ(rows[1].EventNumber, 1);
    // Groups go by line and station, so the repeated station shares one group, while four
    // different stations gave four.
    EXPECT_EQ(importer::imported_reading_groups.size(), 1u);
}
