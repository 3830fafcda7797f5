// The import run over a list of files: its refusals, a run of good and bad
// files, the real EDI files, a scan, files of two formats in one run, and
// files imported again.
#include "import/import_run.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "import/state.h"
#include "import_run_fixture.h"
#include "reduction/reduced_records.h"
#include "survey_db/record_helpers.h"
#include "survey_db/reduced_gaps.h"
#include "survey_db/state.h"

using namespace importer;

namespace {

const char* const kGood =
    ">HEAD\nFILEDATE=03/15/05\n>=DEFINEMEAS\n"
    ">HMEAS ID=1 CHTYPE=HX AZM=0\n>HMEAS ID=2 CHTYPE=HY AZM=90\n"
    ">EMEAS ID=3 CHTYPE=EX X=0 Y=0\n>EMEAS ID=4 CHTYPE=EY\n"
    ">=MTSECT\nNFREQ=3\n>FREQ //3\n100 10 1\n"
    ">ZXXR //3\n.1 .1 .1\n>ZXXI //3\n.1 .1 .1\n>ZXYR //3\n3 3 3\n>ZXYI //3\n4 4 4\n"
    ">ZYXR //3\n-3 -3 -3\n>ZYXI //3\n-4 -4 -4\n>ZYYR //3\n.1 .1 .1\n>ZYYI //3\n.1 .1 .1\n"
    ">=MTSECT\nNFREQ=3\n>FREQ //3\n100 10 1\n"
    ">ZXYR //3\n6 6 6\n>ZXYI //3\n8 8 8\n>END\n";

using import_test::ImportRun;

}  // namespace

TEST_F(ImportRun, RefusalsComeBeforeAnyFile) {
    list("good.edi", kGood);
    struct Case {
        const char* start;
        const char* step;
        bool convert;
        const char* message;
    };
    const Case cases[] = {
        {"100", "50", true, "The projection has not been defined"},
        {"abc", "50", false, "The start station number is invalid"},
        {"", "", false, "The station spacing is invalid"},
        {"100", "0", false, "The station spacing is invalid"},
        {"100", "x", false, "The station spacing is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        settings.start_station = c.start;
        settings.station_step = c.step;
        settings.convert_reference_coords = c.convert;
        const auto r = run_import(1, settings);
        EXPECT_TRUE(r.refused);
        ASSERT_EQ(r.messages_for_user().size(), 1);
        EXPECT_EQ(r.messages_for_user()[0], QLatin1String(c.message));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
}

TEST_F(ImportRun, BadFilesAreReportedOnceAndTheRunGoesOn) {
    QByteArray cut(kGood);
    cut.truncate(cut.indexOf(">ZYXI") + 12);
    QByteArray nfreq0(kGood), nfreq_huge(kGood);
    nfreq0.replace("NFREQ=3\n>FREQ //3\n100 10 1\n>ZXYR //3\n6",
                   "NFREQ=0\n>FREQ //3\n100 10 1\n>ZXYR //3\n6");
    nfreq_huge.replace("NFREQ=3", "NFREQ=1000000000");
    list("empty.edi", QByteArray(""));
    list("binary.edi", QByteArray("\x7f"
                                  "ELF\0\x01\x02",
                                  7));
    list("good.edi", kGood);
    list("gone.edi", QByteArray());
    list("cut.edi", cut);
    list("nfreq0.edi", nfreq0);
    list("huge.edi", nfreq_huge);
    const auto r = run_import(1, settings);
    // One message: the counts, then each failed file with its reason.
    const auto shown = r.messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("Data import complete\n\n1 file imported, 5 failed, 1 "
                                           "skipped (no longer there: gone.edi)\n\n")))
        << shown[0].toStdString();
    const QStringList told = import_test::failed_files(shown[0]);
    ASSERT_EQ(told.size(), 5) << shown[0].toStdString();
    const char* names[5] = {"empty.edi", "binary.edi", "cut.edi", "nfreq0.edi", "huge.edi"};
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(told[k].startsWith(QLatin1String(names[k]) + ": ") ||
                    told[k].startsWith(QLatin1String(names[k]) + ", line "))
            << told[k].toStdString();
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.failed, 5);
    EXPECT_EQ(r.skipped, 1);

    // Only good.edi is stored: one file row, two events of four readings,
    // stations 100 and 150; each has its averages and its merged records.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 8);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 2);
    ASSERT_EQ(imported_reading_groups.size(), 2u);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1 AND FileID = -1"),
        8);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2 AND FileID = -1"),
        8);
    EXPECT_EQ(r.averaged, 8);
    EXPECT_EQ(r.merged, 8);
}

TEST_F(ImportRun, EveryRealFileImportsAndIsReduced) {
    const QDir dir(testenv::data_path("edi_mt"));
    for (const auto& name : dir.entryList({"*.edi"}, QDir::Files, QDir::Name))
        listed_files.push_back({dir.path(), name});
    const auto r = run_import(1, settings);
    ASSERT_EQ(r.messages_for_user().size(), 1) << r.messages_for_user()[0].toStdString();
    EXPECT_EQ(r.messages_for_user()[0],
              QStringLiteral("Data import complete\n\n5 files imported, 0 failed, 0 skipped"));
    // Stations 100, 150, ... one section each: every group has its four
    // averaged records and its station its four merged ones.
    EXPECT_EQ(imported_reading_groups.size(), 5u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1"), 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2"), 20);
}

// A head date in no form this program reads stores no date, and the run's
// summary says so; the file is imported.
TEST_F(ImportRun, UnreadableDateIsSaidInTheSummary) {
    QByteArray undated(kGood);
    undated.replace("FILEDATE=03/15/05", "FILEDATE=99999999999/1/1");
    list("undated.edi", undated);
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.imported, 1);
    ASSERT_EQ(r.messages_for_user().size(), 1);
    EXPECT_EQ(r.messages_for_user()[0],
              QStringLiteral("Data import complete\n\n1 file imported, 0 failed, 0 skipped\n"
                             "undated.edi: FILEDATE=99999999999/1/1 is not a date this program "
                             "reads; no date was stored for it"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable WHERE DateCollected IS NULL"), 1);
}

// A file whose every line is indented with tabs imports with the dates of
// its head (ACQDATE the collection, FILEDATE the analysis date); a head
// without dates is said in the summary.
TEST_F(ImportRun, TabIndentedHeadIsReadAndMissingDatesAreSaid) {
    QByteArray tabbed(kGood);
    tabbed.replace("FILEDATE=03/15/05", "ACQDATE=04/23/20\nFILEDATE=07/29/20");
    tabbed.replace("\n", "\r\n\t").prepend("\t");
    QByteArray undated(kGood);
    undated.replace("FILEDATE=03/15/05\n", "");
    list("tabbed.edi", tabbed);
    list("undated.edi", undated);
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.imported, 2);
    ASSERT_EQ(r.messages_for_user().size(), 1);
    EXPECT_EQ(r.messages_for_user()[0],
              QStringLiteral("Data import complete\n\n2 files imported, 0 failed, 0 skipped\n"
                             "undated.edi: the head gives no ACQDATE or FILEDATE; the file was "
                             "taken without a collection date"));
    auto st = survey_db::survey_database.prepare(
        "SELECT SurveyFile, DateCollected, DateAnalysed FROM FileTable ORDER BY ID");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_text(0), "tabbed.edi");
    EXPECT_EQ(st.get_text(1), "2020-04-23");
    EXPECT_TRUE(st.get_text(2).startsWith("2020-07-29")) << st.get_text(2).toStdString();
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.get_text(1).isEmpty());
    // Both files' sections are stored, two events of four readings each.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 16);
}

TEST_F(ImportRun, ScanStoresNothing) {
    list("good.edi", kGood);
    const auto r = run_import(0, settings);
    ASSERT_EQ(r.messages_for_user().size(), 1);
    EXPECT_EQ(r.messages_for_user()[0],
              QStringLiteral("Data scan complete\n\n1 file read, 0 failed, 0 skipped"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);
    EXPECT_TRUE(imported_reading_groups.empty());
}

TEST_F(ImportRun, MixedFormatsKeepTheirOwnPositionsAndComponents) {
    // An EM1DFM file with map positions, then a fixed-column file of a new
    // station: the latter gives no position and must not take the former's.
    specify("100N", "0", "1000");
    list("line1200.obs", fixture("em1dfm/line1200.obs"));
    list("st100.dat", fixture("fixed_column/st100.dat"));
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.imported, 2);
    const double none = survey_db::missing_value;
    EXPECT_EQ(station_position("100N", 100), (std::vector<double>{none, none, none}));
    EXPECT_EQ(station_position("1300N", 100), (std::vector<double>{5012.5, 7440.0, 11.0}));
    // Each group is averaged for what its file stored: "QP" for the three
    // EM1DFM stations, the four tensor components for the fixed-column one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1 AND "
                     "DataType = 'QP'"),
              3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1 AND "
                     "DataType <> 'QP'"),
              4);
}

// A file whose store fails is told with the engine's reason, and the files
// stored before it in the same run are still averaged and merged.
TEST_F(ImportRun, AFileWhoseStoreFailsIsToldAndTheOthersAreReduced) {
    survey_db::survey_database.exec(
        "CREATE TRIGGER refuse AFTER INSERT ON FileTable WHEN NEW.SurveyFile LIKE '%refused.edi' "
        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END");
    list("good.edi", kGood);
    list("refused.edi", kGood);
    const auto r = run_import(1, settings);
    const QStringList shown = r.messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("refused.edi") && shown[0].contains("the disk refused the write"))
        << shown[0].toStdString();
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join('\n').toStdString();
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.averaged, 8);
    EXPECT_EQ(r.merged, 8);
}

// A file imported again whose store fails replaces nothing: its earlier
// readings and records stay, and the closing message does not say they
// were replaced.
TEST_F(ImportRun, AFileImportedAgainThatFailsReplacesNothing) {
    list("good.edi", kGood);
    ASSERT_EQ(run_import(1, settings).imported, 1);
    const std::vector<int> before = table_counts();
    survey_db::survey_database.exec(
        "CREATE TRIGGER refuse AFTER INSERT ON ReadingsDataTable WHEN NEW.FileID > 0 "
        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END");
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.failed, 1);
    EXPECT_FALSE(r.closing_message.contains("imported before")) << r.closing_message.toStdString();
    EXPECT_EQ(table_counts(), before);
}

// Files imported again replace their earlier readings, and what was
// averaged and merged from those readings follows them: real files of a
// CSAMT line and of AMT line 18 (tests/data/README.md).
class ImportAgain : public ImportRun {
  protected:
    // Lists the EDI files of a fixture folder under their own names.
    static void list_folder(const char* sub) {
        listed_files.clear();
        const QDir dir(testenv::data_path(sub));
        for (const auto& name : dir.entryList({"*.edi"}, QDir::Files, QDir::Name))
            listed_files.push_back({dir.path(), name});
    }
    // The row's value cut from the file name at `column`, `width` characters.
    static void from_name(int row, int column, int width) {
        file_name_decode_rules[size_t(row)] = {true, column, width, QString()};
    }
    // The stations holding records of a reduction type, ascending.
    static std::vector<double> stations(int reduction_type) {
        std::vector<double> s;
        auto st = survey_db::survey_database.prepare(
            "SELECT DISTINCT Station FROM ReadingsDataTable WHERE ReductionType = ? "
            "ORDER BY Station");
        st.bind_all(reduction_type);
        while (st.step()) s.push_back(st.get_double(0));
        return s;
    }
    static int count(int reduction_type, int reference_type = 0) {
        return scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = " +
                      std::to_string(reduction_type) +
                      " AND ReferenceType = " + std::to_string(reference_type));
    }
    // Records whose LocationID is not that of their station's look-up (a
    // location that is gone included).
    static int records_astray() {
        int n = 0;
        for (const auto& s : survey_db::stations_in_order()) {
            survey_db::StationLocation l;
            EXPECT_EQ(survey_db::find_or_add_station(0, 1, s.SurveyLine, s.Station, l), 0);
            EXPECT_GT(l.LocationID, 0) << s.SurveyLine.toStdString() << ' ' << s.Station;
            auto st = survey_db::survey_database.prepare(
                "SELECT COUNT(*) FROM ReadingsDataTable WHERE StationID = ? AND "
                "LocationID IS NOT ?");
            st.bind_all(s.ID, l.LocationID);
            n += st.step() ? st.get_int(0) : 1;
        }
        return n + scalar(
                       "SELECT COUNT(*) FROM ReadingsDataTable r WHERE NOT EXISTS (SELECT 1 FROM "
                       "LocationLookupTable l WHERE l.ID = r.LocationID)");
    }
    // The ExHy rows of a station and reduction type, in the order of their files.
    static std::vector<survey_db::ReadingRow> exhy(double station, int reduction_type) {
        std::vector<survey_db::ReadingRow> rows;
        auto st = survey_db::survey_database.prepare(
            std::string("SELECT ") + survey_db::kReadingRowColumns +
            " FROM ReadingsDataTable WHERE Station = ? AND ReductionType = ? AND "
            "DataType = 'ExHy' ORDER BY FileID");
        st.bind_all(station, reduction_type);
        while (st.step()) {
            rows.emplace_back();
            survey_db::reading_row_from(st, rows.back());
        }
        return rows;
    }
};

// csa100 .. csa400 with the station cut from two characters of the name
// (10 .. 40), then from three (100 .. 400), then from two again: the six
// files land on the new stations with their four components, nothing stays
// on the old ones, not even the stations themselves, and Recalculate keeps
// it so.
TEST_F(ImportAgain, AnotherStationFromTheNameLeavesNothingOnTheOldOnes) {
    from_name(row_station, 4, 2);
    list_folder("edi_csamt_line");
    auto r = run_import(1, settings);
    ASSERT_EQ(r.imported, 6) << r.closing_message.toStdString();
    EXPECT_EQ(stations(1), (std::vector<double>{10, 15, 20, 25, 30, 40}));

    from_name(row_station, 4, 3);
    r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user().join('|').toStdString(),
              "Data import complete\n\n6 files imported, 0 failed, 0 skipped\n6 files had "
              "been imported before: their earlier readings were replaced\n6 stations without "
              "any reading were removed");
    const auto expect_moved = [](const std::vector<double>& moved, const char* when) {
        SCOPED_TRACE(when);
        for (int type = 0; type <= 2; ++type) {
            EXPECT_EQ(stations(type), moved) << "reduction type " << type;
            EXPECT_EQ(count(type), 6 * 4) << "reduction type " << type;
        }
        // The plan map and the lists offer only the stations with data; no
        // two of the twelve stations were within reach of a shared location.
        std::vector<double> rows;
        for (const auto& row : survey_db::stations_in_order()) rows.push_back(row.Station);
        EXPECT_EQ(rows, moved);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 6);
    };
    const std::vector<double> wide{100, 150, 200, 250, 300, 400}, narrow{10, 15, 20, 25, 30, 40};
    expect_moved(wide, "after the import");
    EXPECT_FALSE(reduction::recalculate_all().failed);
    expect_moved(wide, "after Recalculate");

    // And back, width 3 then 2: the six stations of width 2 again.
    from_name(row_station, 4, 2);
    r = run_import(1, settings);
    EXPECT_EQ(r.stations_removed, 6);
    expect_moved(narrow, "after the import back");
    EXPECT_FALSE(reduction::recalculate_all().failed);
    expect_moved(narrow, "after Recalculate back");
}

// Eighty files with the station cut from three characters of the name (0,
// 10, .., 790), then from two (0 .. 79): the 72 stations left without
// readings go, and so does every location no station's look-up takes, the
// one of station 80 too, though station 79 lies 1 from it. A file imported
// later at station 80 then stands where its own file puts it, not where the
// file that left station 80 had put it.
TEST_F(ImportAgain, NoLocationIsLeftThatNoStationTakes) {
    // One sounding per file; its station at the first electrode of its EX
    // dipole: MapY is the electrode's X.
    const auto edi = [](int north) {
        return QStringLiteral(
                   ">HEAD\nFILEDATE=03/15/05\n>=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX AZM=0\n"
                   ">HMEAS ID=2 CHTYPE=HY AZM=90\n>EMEAS ID=3 CHTYPE=EX X=%1 Y=0\n"
                   ">EMEAS ID=4 CHTYPE=EY\n>=MTSECT\nHX=1\nHY=2\nEX=3\nEY=4\nNFREQ=3\n"
                   ">FREQ //3\n100 10 1\n>ZXYR //3\n3 3 3\n>ZXYI //3\n4 4 4\n>ZYXR //3\n-3 -3 -3\n"
                   ">ZYXI //3\n-4 -4 -4\n>END\n")
            .arg(north)
            .toLatin1();
    };
    // File "stnNNN": MapY -NNN/10 (file stn080 at -8).
    for (int k = 0; k < 80; ++k)
        list(QStringLiteral("stn%1.edi").arg(10 * k, 3, 10, QLatin1Char('0')), edi(-k));
    from_name(row_station, 4, 3);
    ASSERT_EQ(run_import(1, settings).imported, 80);
    from_name(row_station, 4, 2);
    const auto r = run_import(1, settings);
    ASSERT_EQ(r.imported, 80) << r.closing_message.toStdString();
    EXPECT_EQ(r.stations_removed, 72);

    // Every location left is the one some station's look-up takes: the
    // first, by identifier, within a city-block distance below 1 of the
    // station's position rounded to a tenth (line 100N: local X the
    // station, local Y 100). One per station 0 .. 79, none at 80.
    const auto locations_no_station_takes = [] {
        return scalar(
            "SELECT COUNT(*) FROM LocationLookupTable l WHERE NOT EXISTS (SELECT 1 FROM "
            "StationsTable s WHERE l.ID = (SELECT m.ID FROM LocationLookupTable m WHERE "
            "Abs(m.LocalX - round(s.LocalX, 1)) + Abs(m.LocalY - round(s.LocalY, 1)) < 1 "
            "ORDER BY m.ID LIMIT 1))");
    };
    EXPECT_EQ(locations_no_station_takes(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 80);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable WHERE LocalX >= 80"), 0);

    // A location an earlier program left far from every station goes at the
    // end of the next recalculation, whichever pass left it.
    survey_db::survey_database.exec(
        "INSERT INTO LocationLookupTable (SurveyLine, Station, LocalX, LocalY, MapX, MapY, "
        "Elevation) VALUES ('100N', 136, 136, 100, 0, -13.6, 0)");
    EXPECT_FALSE(reduction::recalculate_all().failed);
    EXPECT_EQ(locations_no_station_takes(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 80);

    // A new file at station 80 (name columns 4-5 "80") at MapY -50.
    listed_files.clear();
    list(QStringLiteral("stn80new.edi"), edi(-50));
    ASSERT_EQ(run_import(1, settings).imported, 1);
    EXPECT_EQ(station_position(QStringLiteral("100N"), 80), (std::vector<double>{0, -50, 0}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable WHERE LocalX = 80 AND MapY = -50"),
              1);
}

// Real CSAMT files under names that give a line without a number: AB001
// with the line from name columns 1-2 ("AB") and the station from 3-5 (1);
// 0N001 at station 1 of line 0N, the same local position, so it shares AB
// 1's location; AB001 again with the station from 3-4 (0), so AB 1 goes and
// its location stays with 0N 1; then AB001q as AB 1 again. The new AB 1
// takes that location, as its look-up does, and every record names the
// location its station's look-up takes. Readings left naming a location
// since removed (as an earlier version left them) are pointed at their
// station's by Recalculate.
TEST_F(ImportAgain, EveryRecordNamesTheLocationItsStationTakes) {
    const auto csa = [](const char* name) {
        return fixture(QStringLiteral("edi_csamt_line/%1.edi").arg(QLatin1String(name)));
    };
    const auto import_one = [&](const char* name, const char* file, int station_width) {
        listed_files.clear();
        list(QString::fromLatin1(name), csa(file));
        from_name(row_station, 3, station_width);
        const auto r = run_import(1, settings);
        EXPECT_EQ(r.imported, 1) << r.closing_message.toStdString();
    };
    from_name(row_line, 1, 2);
    import_one("AB001.edi", "csa100", 3);
    import_one("0N001.edi", "csa150", 3);
    const int shared = scalar("SELECT ID FROM LocationLookupTable WHERE SurveyLine = 'AB'");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 1);
    import_one("AB001.edi", "csa100", 2);
    EXPECT_EQ(stations(0), (std::vector<double>{0, 1}));
    import_one("AB001q.edi", "csa200", 3);
    // AB 1's readings, averages and merged soundings name the location it
    // shares with 0N 1.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE LineNumber = 'AB' AND "
                     "Station = 1 AND ReductionType = 2"),
              0);
    EXPECT_EQ(scalar("SELECT group_concat(DISTINCT LocationID) FROM ReadingsDataTable WHERE "
                     "LineNumber = 'AB' AND Station = 1"),
              shared);
    EXPECT_EQ(records_astray(), 0);

    survey_db::survey_database.exec(
        "UPDATE ReadingsDataTable SET LocationID = 999 WHERE LineNumber = 'AB' AND Station = 1");
    ASSERT_GT(records_astray(), 0);
    EXPECT_FALSE(reduction::recalculate_all().failed);
    EXPECT_EQ(records_astray(), 0);
}

// A survey an earlier version left with two location rows for station 1 of
// line AB (a line without a number), and no station there: an import at
// AB 1 adds the station, which takes the first of the two, as its look-up
// does from then on; the second, which no station takes, goes at the end
// of the run. The 12 records of AB 1 (4 readings, 4 averages, 4 merged)
// name the first.
TEST_F(ImportAgain, ANewStationOfALineWithoutANumberTakesItsFirstLocation) {
    const auto add_location = [](double map_x) {
        survey_db::survey_database
            .prepare(
                "INSERT INTO LocationLookupTable (SurveyLine, Station, LocalX, LocalY, MapX, MapY, "
                "Elevation) VALUES ('AB', 1, 1, 0, ?, 0, 0)")
            .bind_all(map_x)
            .run();
        return static_cast<int>(survey_db::survey_database.last_insert_rowid());
    };
    const int first = add_location(1000);
    add_location(2000);
    from_name(row_line, 1, 2);
    from_name(row_station, 3, 3);
    list("AB001.edi", fixture("edi_csamt_line/csa100.edi"));
    const auto r = run_import(1, settings);
    ASSERT_EQ(r.imported, 1) << r.closing_message.toStdString();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE LocationID = " +
                     std::to_string(first)),
              12);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 1);
    EXPECT_EQ(scalar("SELECT ID FROM LocationLookupTable"), first);
    EXPECT_EQ(records_astray(), 0);
}

// Recalculate points every record at the location its station's look-up
// takes, the station found by its identifier. A line of 20 stations, 2 to
// 21 from the file names, whose identifiers (1 to 20) are their station
// numbers less one: every record keeps the location of its own station,
// none takes its neighbour's.
TEST_F(ImportAgain, RecalculateKeepsEachRecordAtItsOwnStationsLocation) {
    from_name(row_station, 2, 3);
    const char* const soundings[] = {"csa100", "csa150", "csa200", "csa250", "csa300", "csa400"};
    for (int station = 2; station <= 21; ++station)
        list(QStringLiteral("s%1.edi").arg(station, 3, 10, QLatin1Char('0')),
             fixture(QStringLiteral("edi_csamt_line/%1.edi")
                         .arg(QLatin1String(soundings[station % 6]))));
    ASSERT_EQ(run_import(1, settings).imported, 20);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE ID = Station - 1"), 20);
    // Line 100N: each station at local X its number, a location of its own.
    const std::string at_own_station =
        "SELECT COUNT(*) FROM ReadingsDataTable r JOIN LocationLookupTable l ON "
        "l.ID = r.LocationID WHERE l.LocalX = r.Station AND l.LocalY = 100";
    ASSERT_EQ(scalar(at_own_station), 20 * 12);

    EXPECT_FALSE(reduction::recalculate_all().failed);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 20 * 12);
    EXPECT_EQ(scalar(at_own_station), 20 * 12);
    EXPECT_EQ(records_astray(), 0);
}

// The four files of stations 21 and 22 imported as Not Remote Referenced,
// then as Remote Referenced: nothing of reference type 0 is left, and type
// 1 holds 4 files x 4 components of raw readings with the averages and
// merges of 2 stations x 4 components.
TEST_F(ImportAgain, RemoteReferencedAgainLeavesNothingNotRemoteReferenced) {
    from_name(row_line, 1, 2);
    from_name(row_station, 4, 3);
    list_folder("edi_amt_l18");
    auto r = run_import(1, settings);
    ASSERT_EQ(r.imported, 4) << r.closing_message.toStdString();
    EXPECT_EQ(count(0, 0), 16);
    EXPECT_EQ(count(1, 0), 8);
    EXPECT_EQ(count(2, 0), 8);

    current_file_header.ReferenceType = 1;
    r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user().join('|').toStdString(),
              "Data import complete\n\n4 files imported, 0 failed, 0 skipped\n4 files had "
              "been imported before: their earlier readings were replaced");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReferenceType = 0"), 0);
    EXPECT_EQ(count(0, 1), 16);
    EXPECT_EQ(count(1, 1), 8);
    EXPECT_EQ(count(2, 1), 8);
    EXPECT_EQ(stations(2), (std::vector<double>{21, 22}));
}

// Three repeats at station 0 and three at 50 (stations from the names),
// then one of station 0's files again as station 100: station 0 is
// averaged from the two repeats it keeps, station 100 holds the one that
// moved, and Recalculate finds nothing to change.
TEST_F(ImportAgain, AFileMovedToAnotherStationLeavesTheAverageOfTheRest) {
    from_name(row_station, 2, 3);
    const char* const files[6][2] = {{"s000a.edi", "csa100"}, {"s000b.edi", "csa150"},
                                     {"s000c.edi", "csa200"}, {"s050a.edi", "csa250"},
                                     {"s050b.edi", "csa300"}, {"s050c.edi", "csa400"}};
    for (const auto& f : files)
        list(f[0], fixture(QStringLiteral("edi_csamt_line/") + f[1] + QStringLiteral(".edi")));
    ASSERT_EQ(run_import(1, settings).imported, 6);
    ASSERT_EQ(exhy(0, 0).size(), 3u);

    file_name_decode_rules[row_station] = {false, 0, 0, QStringLiteral("0")};
    settings.start_station = "100";
    listed_files.clear();
    listed_files.push_back({folder(), QStringLiteral("s000c.edi")});
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user().join('|').toStdString(),
              "Data import complete\n\n1 file imported, 0 failed, 0 skipped\n1 file had "
              "been imported before: its earlier readings were replaced");

    const auto kept = exhy(0, 0);
    const auto moved = exhy(100, 0);
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_EQ(moved.size(), 1u);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto average = exhy(0, 1);
        ASSERT_EQ(average.size(), 1u);
        const auto& a = average[0].values;
        ASSERT_EQ(a.count, 6);
        // The plain mean of the two kept repeats, frequency by frequency.
        for (int k = 0; k < a.count; ++k) {
            const double mean =
                (double(kept[0].values.value(k, 1)) + kept[1].values.value(k, 1)) / 2;
            EXPECT_NEAR(a.value(k, 1), mean, mean * 1e-6) << "frequency " << k;
        }
        const auto at_100 = exhy(100, 1);
        ASSERT_EQ(at_100.size(), 1u);
        for (int k = 0; k < a.count; ++k)
            EXPECT_EQ(at_100[0].values.value(k, 1), moved[0].values.value(k, 1));
    };
    check("after the import");
    EXPECT_FALSE(reduction::recalculate_all().failed);
    check("after Recalculate");
}

// Reduced data imported as such: the CSAMT line as averaged data on line
// 100N, the AMT files of line 18 (two a station) as merged data on 300N. No
// raw reading stands behind either, and none is missing: only the averages
// are merged (6 stations x 4 components), the open has nothing to say, and
// a later import of raw readings on 200N merges its own two stations only.
TEST_F(ImportAgain, DataImportedAveragedOrMergedAreNoGapInTheSurvey) {
    const struct {
        int reduction_type;
        const char* folder;
        const char* line;
        const char* rate;
        int files;
        int merged;
    } imports[] = {{1, "edi_csamt_line", "100N", "1", 6, 6 * 4},
                   {2, "edi_amt_l18", "300N", "0", 4, 0}};
    for (const auto& i : imports) {
        SCOPED_TRACE(i.folder);
        current_file_header.ReductionType = i.reduction_type;
        specify(i.line, "0", i.rate);
        from_name(row_station, 4, 3);
        list_folder(i.folder);
        const auto r = run_import(1, settings);
        ASSERT_EQ(r.imported, i.files) << r.closing_message.toStdString();
        EXPECT_EQ(r.averaged, 0);
        EXPECT_EQ(r.merged, i.merged);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID > 0 AND "
                         "ReductionType = " +
                         std::to_string(i.reduction_type)),
                  i.files * 4);
        EXPECT_EQ(survey_db::reduced_records_notice().toStdString(), "");
    }

    current_file_header.ReductionType = 0;
    specify("200N", "0", "1");
    listed_files.clear();
    list("good.edi", kGood);
    const auto r = run_import(1, settings);
    ASSERT_EQ(r.imported, 1) << r.closing_message.toStdString();
    EXPECT_EQ(r.averaged, 8);
    EXPECT_EQ(r.merged, 8);
    EXPECT_EQ(survey_db::reduced_records_notice().toStdString(), "");
    // The reduced data imported are all still there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID > 0 AND "
                     "ReductionType > 0"),
              6 * 4 + 4 * 4);
}

namespace {

// An import cut short: the run dies at its n-th progress report (inside a
// file, between files, in its averaging or in its merging), or at the
// first report once it has stored the files of n groups, as a killed
// program would, losing what it had not committed; the survey is then
// opened and the same import run again to its end.
struct Killed {};
int g_reports = 0;
int g_kill_at = 0;
size_t g_kill_after_groups = 0;
void count_or_die(int /*percent*/) {
    ++g_reports;
    if (g_reports == g_kill_at ||
        (g_kill_after_groups > 0 && imported_reading_groups.size() == g_kill_after_groups))
        throw Killed{};
}

class ImportCutShort : public ImportAgain {
  protected:
    // The run's end as a kill leaves it: the store's pending work and any
    // open transaction lost, the survey closed.
    static void die() {
        if (survey_db::file_store_active()) survey_db::abandon_file_store();
        auto& db = survey_db::survey_database;
        if (db.is_open() && sqlite3_get_autocommit(db.handle()) == 0) db.exec("ROLLBACK");
        survey_db::reset_survey_db_state();
    }
    static void reopen(QString path) {
        survey_db::reset_survey_db_state();
        survey_db::database_path = path;
        ASSERT_TRUE(survey_db::open_database(path).isEmpty());
    }
    // Runs the import, dying at report `kill_at` or once the files of
    // `after_groups` groups are stored (0: never); true when it died.
    bool run(int kill_at, size_t after_groups = 0) {
        g_reports = 0;
        g_kill_at = kill_at;
        g_kill_after_groups = after_groups;
        import_progress = &count_or_die;
        bool died = false;
        try {
            last_ = run_import(1, settings);
        } catch (const Killed&) {
            died = true;
            die();
        }
        import_progress = nullptr;
        return died;
    }
    // Everything an import leaves in the survey but identifiers and dates
    // of analysis, as sorted texts.
    static std::vector<QByteArray> contents() {
        std::vector<QByteArray> out;
        const auto take = [&out](const char* table, const char* columns) {
            auto st = survey_db::survey_database.prepare(std::string("SELECT ") + columns +
                                                         " FROM " + table);
            while (st.step()) {
                QByteArray row = table;
                for (int c = 0; c < st.column_count(); ++c)
                    row += '|' + (st.column_kind(c) == survey_db::ColumnKind::Blob
                                      ? st.get_blob(c).toHex()
                                      : st.get_text(c).toUtf8());
                out.push_back(row);
            }
        };
        take("ReadingsDataTable",
             "FileID, LineNumber, Station, EventNumber, ReferenceType, ReductionType, DataType, "
             "DipoleLength, SampleRate, ResOffset, PhaseOffset, MergeFrequency, UseReading, "
             "UseResistivity, UsePhase, NumFrequencies, NumFields, FreqBinary, DataBinary, "
             "MaskBinary");
        take("FileTable",
             "ID, SurveyFile, DateCollected, LineNumber, Station, EventNumber, ReferenceType, "
             "ReductionType, SampleRate, DipoleLength");
        take("StationsTable", "SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation");
        take("LocationLookupTable", "SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation");
        take("ReadingsFrequencyTable", "ReferenceType, NumFrequencies, FreqBinary, MaskBinary");
        std::sort(out.begin(), out.end());
        return out;
    }
    ImportRunResult last_;
};

// The CSAMT line imported Not Remote Referenced with stations 10 .. 40,
// then again Remote Referenced with stations 100 .. 400, killed at every
// report of the second run in turn. The open that follows says what is
// left to do, and the second import run again to its end leaves the survey
// as the whole second import leaves it. Every other kill is taken as an
// older program's, which left no mark: then what the records show must
// suffice.
TEST_F(ImportCutShort, RunAgainItLeavesTheSurveyAsOneWholeImport) {
    from_name(row_station, 4, 2);
    list_folder("edi_csamt_line");
    ASSERT_FALSE(run(0));
    ASSERT_EQ(last_.imported, 6);
    const QString path = survey_db::database_path;
    survey_db::reset_survey_db_state();
    const QString first = path_in("first.mdb");
    ASSERT_TRUE(QFile::copy(path, first));

    from_name(row_station, 4, 3);
    current_file_header.ReferenceType = 1;
    const auto start_from_first = [&] {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(first, path));
        reopen(path);
    };
    start_from_first();
    ASSERT_FALSE(run(0));
    ASSERT_EQ(last_.imported, 6);
    const int reports = g_reports;
    const std::vector<QByteArray> whole = contents();
    ASSERT_GT(reports, 6 + 12);  // inside and after the files, then the reduction
    EXPECT_TRUE(survey_db::find_reduced_gaps().empty());
    EXPECT_FALSE(survey_db::reduction_pending());

    for (int kill_at = 1; kill_at <= reports; ++kill_at) {
        SCOPED_TRACE("killed at report " + std::to_string(kill_at) + " of " +
                     std::to_string(reports));
        start_from_first();
        ASSERT_TRUE(run(kill_at));
        reopen(path);
        if (kill_at % 2 == 0) {
            survey_db::set_reduction_pending(false);
        } else {
            EXPECT_TRUE(survey_db::reduced_records_notice().contains(
                "choose Database > Recalculate > Merged Data"))
                << survey_db::reduced_records_notice().toStdString();
        }
        ASSERT_FALSE(run(0));
        EXPECT_EQ(last_.imported, 6) << last_.closing_message.toStdString();
        EXPECT_TRUE(survey_db::find_reduced_gaps().empty());
        EXPECT_TRUE(survey_db::reduced_records_notice().isEmpty());
        EXPECT_TRUE(contents() == whole);
    }
}

// Six repeats at station 0; two of them imported again at stations 100
// and 150, the run killed once both are stored, then run again: station 0
// keeps four repeats, and its average, which no list of the second run
// names, is theirs again, not the six of before.
TEST_F(ImportCutShort, AnAverageOfReadingsThatMovedIsMadeAgain) {
    from_name(row_station, 2, 3);
    const char* const files[6][2] = {{"s000a.edi", "csa100"}, {"s000b.edi", "csa150"},
                                     {"s000c.edi", "csa200"}, {"s000d.edi", "csa250"},
                                     {"s000e.edi", "csa300"}, {"s000f.edi", "csa400"}};
    for (const auto& f : files)
        list(f[0], fixture(QStringLiteral("edi_csamt_line/") + f[1] + QStringLiteral(".edi")));
    ASSERT_FALSE(run(0));
    ASSERT_EQ(exhy(0, 0).size(), 6u);

    file_name_decode_rules[row_station] = {false, 0, 0, QStringLiteral("0")};
    settings.start_station = "100";
    listed_files.clear();
    listed_files.push_back({folder(), QStringLiteral("s000e.edi")});
    listed_files.push_back({folder(), QStringLiteral("s000f.edi")});
    const QString path = survey_db::database_path;
    ASSERT_TRUE(run(0, 2));
    reopen(path);
    ASSERT_TRUE(survey_db::reduction_pending());
    ASSERT_FALSE(run(0));
    EXPECT_EQ(last_.imported, 2);
    EXPECT_TRUE(last_.closing_message.contains(
        "An earlier import had been cut short: the averages and merged soundings of the "
        "whole survey were made again"))
        << last_.closing_message.toStdString();

    const auto kept = exhy(0, 0);
    ASSERT_EQ(kept.size(), 4u);
    const auto average = exhy(0, 1);
    ASSERT_EQ(average.size(), 1u);
    const auto& a = average[0].values;
    ASSERT_EQ(a.count, 6);
    // The plain mean of the four repeats left, frequency by frequency.
    for (int k = 0; k < a.count; ++k) {
        double mean = 0;
        for (const auto& r : kept) mean += r.values.value(k, 1) / 4.0;
        EXPECT_NEAR(a.value(k, 1), mean, mean * 1e-6) << "frequency " << k;
    }
    EXPECT_FALSE(survey_db::reduction_pending());
}

// A survey that an older run left cut short carries no mark: the open
// counts what its records show. The CSAMT line imported, then two of its
// files stored again Remote Referenced before the run died: their two new
// stations hold 2 x 4 groups without an average, and the two old ones 2 x 4
// averages without a reading; the merged soundings still have averages.
TEST_F(ImportCutShort, AnOpenCountsWhatARunCutShortLeft) {
    from_name(row_station, 4, 2);
    list_folder("edi_csamt_line");
    ASSERT_FALSE(run(0));
    EXPECT_TRUE(survey_db::reduced_records_notice().isEmpty());
    from_name(row_station, 4, 3);
    current_file_header.ReferenceType = 1;
    const QString path = survey_db::database_path;
    ASSERT_TRUE(run(0, 2));
    reopen(path);
    survey_db::set_reduction_pending(false);
    EXPECT_EQ(survey_db::reduced_records_notice().toStdString(),
              "The averaged and merged data of this survey are not up to date.\n"
              "8 groups of readings have no average\n"
              "8 averages are left without any reading\n\n"
              "Import the files again, or choose Database > Recalculate > Merged Data, to "
              "bring them up to date.");
    // The open changed nothing; Recalculate puts it right, and removes the
    // two stations left without readings.
    const auto report = reduction::recalculate_all();
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.stations_removed, 2);
    EXPECT_TRUE(survey_db::reduced_records_notice().isEmpty());
}

// What an older run cut short may leave, with no mark: on the CSAMT line,
// stations 100 .. 200 keep their averages without a merged sounding,
// stations 250 and 300 have neither, and station 400 keeps only its merged
// soundings (its readings gone). An import of another file elsewhere (line
// 200N) averages and merges the first five and takes station 400 away: the
// survey is then as Recalculate makes it, and the open has nothing to say.
TEST_F(ImportCutShort, AnImportMergesTheStationsAnOlderRunLeftUnmerged) {
    from_name(row_station, 4, 3);
    list_folder("edi_csamt_line");
    ASSERT_FALSE(run(0));
    ASSERT_EQ(last_.imported, 6);
    survey_db::survey_database.exec(
        "DELETE FROM ReadingsDataTable WHERE (FileID < 0 AND ((ReductionType = 2 AND Station IN "
        "(100, 150, 200)) OR Station IN (250, 300))) OR (Station = 400 AND ReductionType < 2)");
    const QString path = survey_db::database_path;
    reopen(path);
    ASSERT_FALSE(survey_db::reduction_pending());
    const survey_db::ReducedGapCounts left = survey_db::count_reduced_gaps();
    ASSERT_EQ(left.groups_without_average, 2u * 4);
    ASSERT_EQ(left.averages_without_readings, 0u);
    ASSERT_EQ(left.merges_without_averages, 4u);
    ASSERT_EQ(left.stations_without_merge, 3u * 4);

    specify("200N", "0", "1");
    listed_files.clear();
    list("good.edi", kGood);
    ASSERT_FALSE(run(0));
    ASSERT_EQ(last_.imported, 1) << last_.closing_message.toStdString();
    EXPECT_EQ(last_.stations_removed, 1);
    // Every station with averages has its merged soundings again.
    const std::pair<int, int> merged[] = {{100, 4}, {150, 4}, {200, 4},
                                          {250, 4}, {300, 4}, {400, 0}};
    for (const auto& [station, n] : merged)
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE LineNumber = '100N' AND "
                         "FileID < 0 AND ReductionType = 2 AND Station = " +
                         std::to_string(station)),
                  n)
            << "station " << station;
    EXPECT_EQ(survey_db::reduced_records_notice().toStdString(), "");
    const std::vector<QByteArray> imported = contents();
    EXPECT_FALSE(reduction::recalculate_all().failed);
    EXPECT_TRUE(contents() == imported);
}

}  // namespace
