// The Zonge raw importer end to end: the two hand-written fixtures into a
// survey, the station file variants, broken variants of the fixtures, a
// scan, and an import run over raw files.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "import/import_run.h"
#include "import/state.h"
#include "import/zonge_raw.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"
#include "survey_store_fixture.h"
#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

using testenv::write_file;

// Gives each test an open survey and the helpers to feed it. A test copies a station file and a
// raw file into its folder with copy(), calls import() with mode 0 for a scan or 1 for an import,
// and checks the tables through readings() and stations(). The header that the importer receives
// is the global current_file_header, so a test that needs another line number changes it before
// importing.
class ZongeImport : public survey_test::SurveyTest {
  protected:
    // The base set-up runs first, then the survey is made and opened, and the header is filled
    // last. Later checks rest on these values: 100N reappears in the stored readings and the date
    // in FileTable.
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
        auto& h = current_file_header;
        h.LineNumber = QStringLiteral("100N");
        h.ReferenceType = 0;
        h.ReductionType = 0;
        h.DateCollected = QDate(2004, 7, 18);
        h.Station = 100;  // what the recognition of the format gives
    }
    // Copies a fixture into the test's folder under `name`.
    QString copy(const QString& fixture, const QString& name, const QByteArray& from = {},
                 const QByteArray& to = {}) {
        // With a non-empty `from`, all its occurrences are replaced, so the text must be specific
        // enough to hit just the intended place. An empty `to` deletes it.
        QFile f(testenv::data_path(QStringLiteral("zonge/") + fixture));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        if (!from.isEmpty()) {
            // Without this check, a fixture that no longer holds the text would be copied
            // unchanged, and a test of a broken variant would run on an intact file.
            EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
            bytes.replace(from, to);
        }
        write_file(path_in(name), bytes);
        return path_in(name);
    }
    // The header carries the bare file name while the importer gets the full path. The result
    // comes back twice: as the report and as ierr, which the tests expect to be 0 on success and
    // -1 on a fault.
    ImportReport import(int mode, const QString& path, int& ierr) {
        current_file_header.SurveyFile = QFileInfo(path).fileName();
        return import_zonge_raw_file(mode, path, current_file_header, ierr);
    }
    // Reads the unaveraged rows only; averaged ones have ReductionType 1. Ordering by EventNumber
    // makes the index the storing order, which the tests use to address rows. The column list and
    // reading_row_from belong together, since the row is read by the order of that list.
    std::vector<survey_db::ReadingRow> readings() {
        std::vector<survey_db::ReadingRow> rows;
        auto st = survey_db::survey_database.prepare(std::string("SELECT ") +
                                                     survey_db::kReadingRowColumns +
                                                     " FROM ReadingsDataTable WHERE "
                                                     "ReductionType = 0 ORDER BY EventNumber");
        while (st.step()) {
            rows.emplace_back();
            survey_db::reading_row_from(st, rows.back());
        }
        return rows;
    }
    struct Station {
        double station, map_x, map_y, elevation;
    };
    // Sorted by station number, so the tests can address rows by index whatever order they were
    // stored in. The four columns are read in the order of Station's fields.
    std::vector<Station> stations() {
        std::vector<Station> out;
        auto st = survey_db::survey_database.prepare(
            "SELECT Station, MapX, MapY, Elevation FROM StationsTable ORDER BY Station");
        while (st.step())
            out.push_back({st.get_double(0), st.get_double(1), st.get_double(2), st.get_double(3)});
        return out;
    }
};

// 0.785 rad in degrees, by hand: 785 mrad * 180 / (1000 pi).
constexpr double degrees(double mrad) { return mrad * 0.18 / std::numbers::pi; }

}  // namespace

TEST_F(ZongeImport, CsamtFixtureIntoASurvey) {
    // The station file must lie beside the raw file under the same base name before the import
    // starts, or the import fails.
    copy("csamt_l100.stn", "L100.stn");
    // The callback is still set when this test body ends. A static vector outlives the body, so a
    // later call cannot write into a destroyed object; clear() drops what an earlier run in the
    // same process left.
    static std::vector<int> percents;
    percents.clear();
    import_progress = [](int percent) { percents.push_back(percent); };
    // Starts at a value that is neither result, so the check for 0 proves that the importer wrote
    // it.
    int ierr = 1;
    const auto ok = import(1, copy("csamt_l100.raw", "L100.raw"), ierr);
    // One step a stored data block, up to the end of the file.
    EXPECT_EQ(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(ierr, 0) << ok.describe_first().toStdString();
    EXPECT_TRUE(ok.problems.empty());
    EXPECT_EQ(ok.blocks_stored, 3);

    auto ft = survey_db::survey_database.prepare(
        "SELECT SurveyFile, EventNumber, Station, DipoleLength, StationSpacing, Filter, "
        "DateCollected FROM FileTable");
    // The file row does not repeat the header's station 100 or the readings' dipole length of 50:
    // it holds 0 and 100. The second step() below must find nothing, as one file makes one row.
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_text(0), QStringLiteral("L100.raw"));
    EXPECT_EQ(ft.get_int(1), 0);
    EXPECT_EQ(ft.get_double(2), 0.0);
    EXPECT_EQ(ft.get_double(3), 100.0);
    EXPECT_EQ(ft.get_double(4), 100.0);
    EXPECT_EQ(ft.get_text(5), QStringLiteral("ZongeRaw"));
    EXPECT_EQ(ft.get_text(6), QStringLiteral("2004-07-18"));
    EXPECT_FALSE(ft.step());

    // One reading per paired electric channel, numbered in storing order;
    // the sample rate is the block's base frequency, the dipole length the
    // operator header's A spacing.
    const auto rows = readings();
    // Three blocks give four readings: the first block has both an Ex/Hy and an Ey/Hx pair, the
    // other two an Ex/Hy pair each. The assertion stops the test before the loop could index past
    // the end.
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char* type;
        double station;
        float rate;
    } want[] = {{"ExHy", 100, 4}, {"EyHx", 100, 4}, {"ExHy", 150, 8}, {"ExHy", 100, 4}};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].EventNumber, int(k));
        EXPECT_EQ(rows[k].DataType, QLatin1String(want[k].type));
        EXPECT_EQ(rows[k].Station, want[k].station);
        EXPECT_EQ(rows[k].SampleRate, want[k].rate);
        EXPECT_EQ(rows[k].DipoleLength, 50.0f);
        EXPECT_EQ(rows[k].LineNumber, QStringLiteral("100N"));
    }
    // Harmonics 1, 3 and 5 of 4 Hz; phases in degrees.
    const auto& exhy = rows[0].values;
    // Checked before the values are read by index. In value(row, column) the row is the
    // frequency's position, and column 2 holds the phase: 785 mrad becomes 785 * 0.18 / pi, about
    // 44.977 degrees.
    ASSERT_EQ(exhy.count, 3);
    EXPECT_EQ(exhy.frequencies, (std::vector<float>{4, 12, 20}));
    EXPECT_FLOAT_EQ(exhy.value(0, 1), 85.3f);
    EXPECT_FLOAT_EQ(exhy.value(2, 1), 22.0f);
    EXPECT_NEAR(exhy.value(0, 2), degrees(785), 1e-4);
    EXPECT_NEAR(exhy.value(2, 2), degrees(730), 1e-4);
    // Column 5 starts out as a copy of column 1.
    EXPECT_EQ(exhy.value(0, 5), exhy.value(0, 1));
    EXPECT_EQ(exhy.flag(0, 1), 1);
    EXPECT_EQ(exhy.flag(0, 2), 1);
    EXPECT_NEAR(rows[1].values.value(1, 2), degrees(785), 1e-4);  // EyHx, 760 - -25
    EXPECT_FLOAT_EQ(rows[2].values.value(0, 1), 71.2f);           // 0.0712k

    // Every station of the station file, with its own map position.
    const auto st = stations();
    // Station 200 has no reading in this file and still gets a row, because the import stores the
    // whole station file. Removing stations without readings is left to the import run.
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].station, 100.0);
    EXPECT_EQ(st[0].map_x, 500.0);
    EXPECT_EQ(st[1].map_x, 550.5);
    EXPECT_EQ(st[1].elevation, 36.5);
    EXPECT_EQ(st[2].station, 200.0);

    // The repeat of station 100 at 4 Hz is the same group.
    ASSERT_EQ(imported_reading_groups.size(), 2u);
    EXPECT_EQ(imported_reading_groups[0].Station, 100.0);
    EXPECT_EQ(imported_reading_groups[0].SampleRate, 4.0f);
    EXPECT_EQ(imported_reading_groups[0].DipoleLength, 50.0f);
    EXPECT_EQ(imported_reading_groups[0].components, unsigned(component_ExHy | component_EyHx));
    EXPECT_EQ(imported_reading_groups[1].Station, 150.0);
    EXPECT_EQ(imported_reading_groups[1].components, unsigned(component_ExHy));
}

TEST_F(ZongeImport, AmtFixtureWithItsUtmStationFile) {
    // Replaces the line number from SetUp before the import reads the header.
    current_file_header.LineNumber = QStringLiteral("200E");
    copy("amt_l200.utm.stn", "amt_l200.utm.stn");
    int ierr = 1;
    const auto report = import(1, copy("amt_l200.raw", "amt_l200.raw"), ierr);
    EXPECT_EQ(ierr, 0) << report.describe_first().toStdString();
    const auto rows = readings();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].DipoleLength, 100.0f);
    EXPECT_EQ(rows[0].SampleRate, 8.0f);
    // 512, 256, 384 Hz stored ascending with their own values.
    const auto& exhy = rows[0].values;
    // Sorting must move the values along with the frequencies: row 0 is 256 Hz, the second one in
    // the file, and has to show that line's 150.2 and 800 mrad.
    EXPECT_EQ(exhy.frequencies, (std::vector<float>{256, 384, 512}));
    EXPECT_FLOAT_EQ(exhy.value(0, 1), 150.2f);  // 0.1502k
    EXPECT_NEAR(exhy.value(0, 2), degrees(800), 1e-4);
    EXPECT_FLOAT_EQ(exhy.value(2, 1), 120.5f);
    EXPECT_EQ(rows[1].DataType, QStringLiteral("EyHx"));
    EXPECT_EQ(rows[2].Station, 250.0);
    const auto st = stations();
    ASSERT_EQ(st.size(), 2u);
    // Compared exactly, which needs double precision throughout: as a float this coordinate would
    // become 6123456.5.
    EXPECT_EQ(st[0].map_y, 6123456.7);
    // A station can be stored with missing_value for its elevation and real map coordinates
    // elsewhere in the table.
    EXPECT_EQ(st[1].elevation, double(missing_value));
}

TEST_F(ZongeImport, StationFileVariants) {
    struct Case {
        const char* name;
        const char* stn_name;  // empty: no station file
        bool found;
    };
    const Case cases[] = {
        {".stn", "L1.stn", true},
        {".STN", "L1.STN", true},
        {".utm.stn", "L1.utm.stn", true},
        {".UTM.STN", "L1.UTM.STN", true},
        {"none", "", false},
        {"another raw file's", "L10.stn", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern also matches L10.stn and the raw file. A station file left from the round
        // before would let the "none" case succeed.
        for (const auto& f : QDir(folder()).entryList({"L1*"}, QDir::Files))
            QFile::remove(path_in(f));
        survey_db::survey_database.exec("DELETE FROM StationsTable");
        survey_db::survey_database.exec("DELETE FROM LocationLookupTable");
        // An empty name copies no station file, so the raw file stands alone.
        if (*c.stn_name) copy("csamt_l100.stn", QLatin1String(c.stn_name));
        const QString raw = copy("csamt_l100.raw", "L1.raw");
        int ierr = 1;
        const auto report = import(0, raw, ierr);
        EXPECT_EQ(ierr, c.found ? 0 : -1);
        if (c.found) {
            EXPECT_TRUE(report.problems.empty());
            EXPECT_EQ(report.blocks_read, 3);
        } else {
            EXPECT_TRUE(report.failed);
            // The whole text is compared, including the four names in the order tried. L10.stn
            // begins with L1 but is not accepted, so the base name has to match in full.
            EXPECT_EQ(report.describe_first(),
                      QStringLiteral("An error occurred while importing the data file: L1.raw: No "
                                     "stn file was located. Looked for L1.stn, L1.STN, "
                                     "L1.utm.stn, L1.UTM.STN beside it; nothing of this file was "
                                     "read."));
            EXPECT_EQ(report.blocks_read, 0);
        }
    }
    // A scan stores nothing and counts no event.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 0);
    EXPECT_TRUE(imported_reading_groups.empty());
    EXPECT_EQ(current_file_header.EventNumber, 0);
}

// A station the station file does not list has no map position of its own:
// it never takes the values of the station stored before it. Its readings
// are stored, and the summary names every such station of the file (a scan
// too); a station the survey already places is not named.
TEST_F(ZongeImport, UnlistedStationHasNoMapPositionAndIsNamed) {
    // Dropping the row of 100 and moving one Ex line to 175 makes two unlisted stations; 150 and
    // 200 stay listed. The Hy line of that pair still says 150, so the reading's station comes
    // from the Ex line.
    copy("csamt_l100.stn", "L100.stn", "100, 500, 600, 35\n", "");
    const QString raw = copy("csamt_l100.raw", "L100.raw", "1 Ex 150 9.8m", "1 Ex 175 9.8m");
    const QString named =
        QStringLiteral("2 stations are not in the station file L100.stn: 100, 175");
    int ierr = 1;
    // The scan reports the same stations as the import, but words the action as what an import
    // would do, since it stores nothing itself.
    const auto scan = import(0, raw, ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_EQ(scan.problems[0].what, named);
    EXPECT_EQ(scan.problems[0].action,
              QStringLiteral("An import stores their readings without a map position."));

    const auto report = import(1, raw, ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].what, named);
    EXPECT_EQ(report.problems[0].action,
              QStringLiteral("Their readings were stored without a map position."));
    EXPECT_EQ(readings().size(), 4u);
    const auto st = stations();
    // The two listed stations, 150 and 200, and the two unlisted ones, 100 and 175. In sorted
    // order the unlisted ones are at index 0 and 2, which the loop picks out.
    ASSERT_EQ(st.size(), 4u);
    for (size_t k : {0u, 2u}) {
        SCOPED_TRACE(st[k].station);
        EXPECT_EQ(st[k].station, k == 0 ? 100.0 : 175.0);
        EXPECT_EQ(st[k].map_x, double(missing_value));
        EXPECT_EQ(st[k].map_y, double(missing_value));
        EXPECT_EQ(st[k].elevation, double(missing_value));
    }

    // Station 100 placed by an earlier import: only 175 is named.
    survey_db::survey_database.exec("DELETE FROM StationsTable");
    survey_db::survey_database.exec("DELETE FROM LocationLookupTable");
    copy("csamt_l100.stn", "L100.stn");
    import(1, copy("csamt_l100.raw", "L100.raw"), ierr);
    copy("csamt_l100.stn", "L100.stn", "100, 500, 600, 35\n", "");
    const auto again =
        import(1, copy("csamt_l100.raw", "L100.raw", "1 Ex 150 9.8m", "1 Ex 175 9.8m"), ierr);
    ASSERT_EQ(again.problems.size(), 1u);
    EXPECT_EQ(again.problems[0].what,
              QStringLiteral("1 station is not in the station file L100.stn: 175"));
}

// A broken variant of a fixture: its message names the file and line, the
// block it breaks stores nothing, the blocks before it stay stored and the
// file counts as failed.
TEST_F(ZongeImport, BrokenVariantsStoreNothingOfTheBrokenBlock) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* message;
        int readings_before;
    };
    // The last number counts readings from whole blocks before the fault: 2 after the first block,
    // 3 after the second, 0 when the fault lies in the head. An empty replacement that includes
    // the newline removes the line, so the lines below it move up by one.
    const Case cases[] = {
        {"bad time", "09:03:18", "09:63:18",
         "L100.raw, line 46: the time '09:63:18' of the block type line is not a time of day", 3},
        {"seven fields", "2 Hy 150 2.9 -90 0 4I 0.8 0 0", "2 Hy 150 2.9 -90 0 4I 0.8 0",
         "L100.raw, line 43: the channel line holds 7 fields", 2},
        {"channel 25", "1 Ex  Preamp", "25 Ex  Preamp",
         "L100.raw, line 6: Invalid channel number 25 encountered : Ex  Preamp  S/N 1234 "
         "Passed 1 on line : 6",
         0},
        {"Ex without Hy", "2 Hy 100 3.2 -80 0 4I 0.8 0 0\n", "",
         "L100.raw, line 49: the Ex channel 1 has no Hy channel after it", 3},
    };
    copy("csamt_l100.stn", "L100.stn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses the name L100.raw, so rows and groups of the case before would distort
        // the counts.
        survey_db::survey_database.exec("DELETE FROM FileTable");
        survey_db::survey_database.exec("DELETE FROM ReadingsDataTable");
        imported_reading_groups.clear();
        const QString raw = copy("csamt_l100.raw", "L100.raw", c.from, c.to);
        // A scan finds the same fault and stores nothing.
        int ierr = 0;
        // The scan comes first, while the readings table is still empty, so the count of 0 below
        // shows that it stored nothing.
        const auto scan = import(0, raw, ierr);
        EXPECT_EQ(ierr, -1);
        EXPECT_TRUE(scan.failed);
        EXPECT_TRUE(scan.describe_first().contains(QLatin1String(c.message)));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);

        const auto report = import(1, raw, ierr);
        EXPECT_EQ(ierr, -1);
        ASSERT_EQ(report.problems.size(), 1u);
        const QString shown = report.describe_first();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("An error occurred while importing the data "
                                                    "file: ") +
                                     QLatin1String(c.message)))
            << shown.toStdString();
        EXPECT_EQ(int(readings().size()), c.readings_before);
        // The two flags exclude each other: a file with stored blocks before the fault is
        // partly_stored and not failed, though ierr is -1 in both cases.
        EXPECT_EQ(report.partly_stored, c.readings_before > 0);
        EXPECT_EQ(report.failed, c.readings_before == 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), c.readings_before > 0 ? 1 : 0);
        // The message counts blocks, not readings: 2 readings are 1 block, because the first block
        // holds two pairs, and 3 readings are 2 blocks.
        if (c.readings_before > 0) {
            EXPECT_TRUE(shown.endsWith(
                QStringLiteral(". The readings of the %1 before it were stored; nothing after it "
                               "was.")
                    .arg(c.readings_before == 2 ? QStringLiteral("1 data block")
                                                : QStringLiteral("2 data blocks"))))
                << shown.toStdString();
        }
    }
}

TEST_F(ZongeImport, ImportRunOverRawFiles) {
    // The rules are filled from index 1 to 4, so values[0] only pads the array and rule 0 stays
    // untouched.
    const char* values[5] = {"", "100N", "0", "0", "1"};
    for (int row = 1; row <= 4; ++row)
        file_name_decode_rules[size_t(row)] = {false, 0, 0, QLatin1String(values[row])};
    // Each raw file needs a station file of its own base name, even though both copies have the
    // same content.
    copy("csamt_l100.stn", "good.stn");
    copy("csamt_l100.raw", "good.raw");
    copy("csamt_l100.stn", "broken.stn");
    copy("csamt_l100.raw", "broken.raw", "09:03:18", "09:63:18");
    listed_files = {{folder(), "good.raw"}, {folder(), "broken.raw"}};
    ImportRunSettings settings;
    settings.start_station = "0";
    settings.station_step = "1";
    settings.import_directory = folder();
    const auto result = run_import(1, settings);
    EXPECT_EQ(result.imported, 1);
    // The broken file is counted in failed and again in stored_in_part, which is a subset and not
    // a third outcome. Its report alone would not have failed set.
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.stored_in_part, 1);
    // One closing message naming the broken file with its fault.
    const QStringList shown = result.messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral(
        "Data import complete\n\n1 file imported, 1 failed (1 of them stored up to "
        "the fault), 0 skipped\n1 station without any reading was removed\n\nFiles that "
        "failed:\nbroken.raw, line 46: the time")))
        << shown[0].toStdString();
    // The raw files were recognised by their head and imported; their
    // groups averaged. The station of the block at the fault was added
    // before the fault and kept no reading: it is gone again.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable WHERE Filter = 'ZongeRaw'"), 2);
    // The intact file gives 4 readings, the broken one the 3 from the two blocks before its bad
    // time.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 4 + 3);
    EXPECT_GT(result.averaged, 0);
    // Each file holds one EyHx reading at station 100 and 4 Hz. One averaged row for both shows
    // that readings are averaged across files, not file by file.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1 AND "
                     "DataType = 'EyHx'"),
              1);
    // Stations 100 and 150 have readings and stay. Station 200 is listed in the station files but
    // never measured, so it is the one the message reports as removed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 2);
}
