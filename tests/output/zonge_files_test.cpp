// The Zonge averaged-data files of a line: the pieces of their layout, the
// files of a fixture survey byte for byte, the .avg file read back by a
// reader of its own, and what a failure leaves behind.
#include "output/zonge_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cmath>

#include "output_fixture.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace {

using testenv::file_bytes;
using testenv::folder_entries;
using testenv::fresh_folder;
using testenv::write_file;

output::ZongeRequest request_for(const QString& line) {
    return {line,
            0,
            QStringLiteral("ExHy"),
            50.0f,
            QStringLiteral("2.01 February, 2012"),
            QDate(2012, 2, 17),
            testenv::temp_dir() + QStringLiteral("/output.mdb")};
}

class ZongeFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { output_test::open_output_survey(QStringLiteral("output.mdb")); }
    static void TearDownTestSuite() {
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
    }
};

TEST(ZongeLayout, BearingsFrequenciesStationsAndLineTitles) {
    struct Bearing {
        double dx, dy;
        const char* text;
    } const bearings[] = {
        {0, 5, "N00E"},     {0, -5, "S00E"},  {5, 0, "N90E"},    {-5, 0, "N90W"}, {0, 0, "N00E"},
        {5, 5, "N45E"},     {5, -5, "S45E"},  {-5, -5, "S45W"},  {-5, 5, "N45W"}, {1, 100, "N01E"},
        {-1, -100, "S01W"}, {100, 1, "N89E"}, {100, -1, "S89E"},
    };
    for (const Bearing& b : bearings)
        EXPECT_EQ(output::zonge_bearing_text(b.dx, b.dy), b.text) << b.dx << ", " << b.dy;

    // The pattern follows the unrounded frequency.
    struct Frequency {
        float f;
        const char* text;
    } const frequencies[] = {
        {0.1f, "0.100"}, {9.9996f, "10.000"}, {10, "10.00"},  {99.996f, "100.00"},
        {100, "100.0"},  {999.96f, "1000.0"}, {1000, "1000"}, {12345.6f, "12346"},
    };
    for (const Frequency& f : frequencies)
        EXPECT_EQ(output::zonge_frequency_text(f.f), f.text) << f.f;

    EXPECT_EQ(output::zonge_station_text(250), "250");
    EXPECT_EQ(output::zonge_station_text(12.5), "12.5");
    EXPECT_EQ(output::zonge_station_text(-0.25), "-0.25");
    EXPECT_EQ(output::zonge_avg_row(12.5, 9.9996f, 123.456f, -5.04f),
              " 2      12.5     10.000    1.23456E+2       -5.0");

    // Only a direction letter is dropped from the line.
    struct Title {
        const char* line;
        const char* text;
    } const titles[] = {{"200N", "/line 200"}, {"200", "/line 200"},     {"35w", "/line 35"},
                        {"L7", "/line L7"},    {"North", "/line North"}, {"", "/line "}};
    for (const Title& t : titles) EXPECT_EQ(output::zonge_stn_title(t.line), t.text) << t.line;
}

TEST_F(ZongeFiles, LinesOfTheFixtureMatchTheGoldenFiles) {
    // 200N: frequencies either side of 10 and 1000 Hz, a masked and a
    // switched-off frequency, a station switched off, a first FileTable row
    // of 25 m while 50 m is written; 300: a numeric line due east; 400S and
    // 500W: lines due south and due west.
    struct Case {
        const char* line;
        int rows;
        bool avg_golden;
    } const cases[] = {
        {"200N", 17, true}, {"300", 4, false}, {"400S", 4, false}, {"500W", 4, false}};
    // The header's spacing is the 50 m written, not the 25 m of the line's
    // first FileTable row.
    auto first = survey_db::survey_database.prepare(
        "SELECT DipoleLength FROM FileTable WHERE LineNumber = ? AND ReferenceType = 0 "
        "ORDER BY ID LIMIT 1");
    first.bind_all(QStringLiteral("200N"));
    ASSERT_TRUE(first.step());
    ASSERT_EQ(first.get_double(0), 25.0);

    const QString folder = fresh_folder() + '/';
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        const QString stem = folder + line + QStringLiteral("_0");
        std::vector<int> counts;
        const auto report = output::write_zonge_files(stem, request_for(line),
                                                      [&](int rows) { counts.push_back(rows); });
        ASSERT_EQ(report.status, output::ZongeReport::Written) << c.line;
        EXPECT_TRUE(report.messages.isEmpty()) << report.messages.join('\n').toStdString();
        EXPECT_EQ(report.rows, c.rows) << c.line;
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), c.rows);
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_EQ(report.paths, (QStringList{stem + ".mde", stem + ".avg", stem + ".stn"}));
        for (const char* ext : {".mde", ".stn", ".avg"}) {
            if (QLatin1String(ext) == QLatin1String(".avg") && !c.avg_golden) continue;
            const QString name = line + QStringLiteral("_0") + QLatin1String(ext);
            EXPECT_EQ(file_bytes(folder + name),
                      file_bytes(testenv::data_path("zonge_avg/" + name)))
                << name.toStdString();
        }
    }
    // Nothing else was left in the folder.
    EXPECT_EQ(folder_entries(folder).size(), 12);
}

TEST_F(ZongeFiles, AnAvgReaderOfItsOwnReadsBackTheSurveysValues) {
    const QString stem = fresh_folder() + QStringLiteral("/200N_0");
    ASSERT_EQ(output::write_zonge_files(stem, request_for(QStringLiteral("200N"))).status,
              output::ZongeReport::Written);

    // A reader written from the layout alone: "\" comment lines, "$" header
    // keywords, the column title, then rows of fixed fields: skip code
    // columns 1-2, station 3-12, frequency 13-23, resistivity 25-37, phase
    // 39-48.
    QFile f(stem + ".avg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    struct Row {
        double station, frequency, resistivity, phase;
    };
    std::vector<Row> read;
    double aspace = 0;
    for (QByteArray line : f.readAll().split('\n')) {
        ASSERT_TRUE(line.isEmpty() || line.endsWith('\r'));
        line.chop(1);
        if (line.isEmpty() || line.startsWith('\\') || line.startsWith("skp")) continue;
        if (line.startsWith("$ ASPACE=")) {
            aspace = line.mid(9).trimmed().split(' ').first().toDouble();
            continue;
        }
        ASSERT_EQ(line.size(), 48) << line.constData();
        EXPECT_EQ(line.left(2), " 2");
        EXPECT_EQ(line.at(23), ' ');
        EXPECT_EQ(line.at(37), ' ');
        bool ok[4] = {};
        read.push_back({line.mid(2, 10).trimmed().toDouble(&ok[0]),
                        line.mid(12, 11).trimmed().toDouble(&ok[1]),
                        line.mid(24, 13).trimmed().toDouble(&ok[2]),
                        line.mid(38, 10).trimmed().toDouble(&ok[3])});
        ASSERT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]) << line.constData();
    }
    EXPECT_EQ(aspace, 50.0);

    // The survey's merged records, station by station: every frequency in
    // use and unmasked comes next, to the precision written.
    size_t next = 0;
    for (const double s : {100.0, 150.0, 162.5, 200.0}) {
        const auto rec = reduction::get_reduced_data(
            2, 1, {QStringLiteral("200N"), s, 0, 0, QStringLiteral("ExHy"), 50});
        // Station 200, switched off, has no merged record in use.
        ASSERT_EQ(rec.record_id >= 1 && rec.use_reading, s != 200) << s;
        const auto& v = rec.values;
        for (int j = 0; j < v.count; ++j) {
            const double f = v.frequency(j);
            if (!rec.use_reading || f == 300 || v.flag(j, 1) != 1 || v.flag(j, 2) != 1) continue;
            ASSERT_LT(next, read.size()) << s << " " << f;
            const Row& r = read[next++];
            // The frequency with 3, 2, 1 or no decimals.
            const double step = f < 10 ? 1e-3 : f < 100 ? 1e-2 : f < 1000 ? 1e-1 : 1;
            EXPECT_EQ(r.station, s);
            EXPECT_NEAR(r.frequency, f, step / 2) << s << " " << f;
            EXPECT_NEAR(r.resistivity, v.value(j, 1), std::fabs(v.value(j, 1)) * 5e-6) << f;
            EXPECT_NEAR(r.phase, v.value(j, 2), 0.05 + 1e-6) << f;
        }
    }
    EXPECT_EQ(next, read.size());
    const size_t expected = next;
    EXPECT_EQ(expected, 17u);
}

TEST_F(ZongeFiles, NoDataOrAFailedWriteLeavesTheFilesAsTheyWere) {
    // A line and reference type without stations: nothing written.
    const QString empty = fresh_folder() + '/';
    auto request = request_for(QStringLiteral("200N"));
    request.reference_type = 2;
    auto report = output::write_zonge_files(empty + "200N_2", request);
    EXPECT_EQ(report.status, output::ZongeReport::NoData);
    EXPECT_EQ(report.messages,
              QStringList{"There is no data for the specified line and data type"});
    EXPECT_TRUE(folder_entries(empty).isEmpty());

    // Older files of the name, and a folder where the .stn file should go:
    // the export fails naming that file, and the older .mde and .avg stay.
    const QString folder = fresh_folder() + '/';
    for (const char* ext : {".mde", ".avg"}) write_file(folder + "200N_0" + ext, "older\r\n");
    ASSERT_TRUE(QDir().mkpath(folder + "200N_0.stn"));
    report = output::write_zonge_files(folder + "200N_0", request_for(QStringLiteral("200N")));
    EXPECT_EQ(report.status, output::ZongeReport::Failed);
    EXPECT_EQ(report.rows, 0);
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_TRUE(report.messages[0].startsWith(
        "An error occurred while writing the Zonge data file " + folder + "200N_0.stn: "))
        << report.messages[0].toStdString();
    EXPECT_EQ(file_bytes(folder + "200N_0.mde"), "older\r\n");
    EXPECT_EQ(file_bytes(folder + "200N_0.avg"), "older\r\n");
    EXPECT_EQ(folder_entries(folder), (QStringList{"200N_0.avg", "200N_0.mde", "200N_0.stn"}));

    // A folder that does not exist.
    report = output::write_zonge_files(folder + "missing/200N_0", request_for("200N"));
    EXPECT_EQ(report.status, output::ZongeReport::Failed);
    EXPECT_TRUE(report.messages.value(0).contains(folder + "missing/200N_0.mde"));
    EXPECT_FALSE(QFileInfo::exists(folder + "missing"));
}

}  // namespace
