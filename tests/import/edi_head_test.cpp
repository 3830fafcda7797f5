// The rules both EDI importers share: option lines, head dates, angles,
// SECTID stations, the head's definitions and reference position.
#include "import/edi_head.h"

#include <cmath>

#include "coordsys/definitions.h"
#include "coordsys_fixture.h"
#include "test_env.h"

using namespace importer;

namespace {

std::vector<QString> lines_of(const char* text) {
    std::vector<QString> lines;
    QString what;
    EXPECT_TRUE(edi_lines(QByteArray(text), lines, what));
    return lines;
}

}  // namespace

TEST(EdiHead, OptionsStandSeveralToALine) {
    struct Case {
        const char* line;
        std::vector<std::pair<QString, QString>> options;
    };
    const Case cases[] = {
        {"EX=0011.001 EY=0012.001 HX=0013.001 HY=0014.001 HZ=0015.001",
         {{"EX", "0011.001"},
          {"EY", "0012.001"},
          {"HX", "0013.001"},
          {"HY", "0014.001"},
          {"HZ", "0015.001"}}},
        {"  SECTID=\"TEST 01\"\tnfreq=41", {{"SECTID", "TEST 01"}, {"NFREQ", "41"}}},
        {"HX= 1001.001", {{"HX", "1001.001"}}},
        {"NFREQ= HX=1", {{"NFREQ", ""}, {"HX", "1"}}},
        {">HMEAS ID=1 words without equals", {{"ID", "1"}}},
        // Degrees:minutes:seconds written with a blank before one-digit
        // seconds (or minutes) keep them; a value ending in ":" takes no
        // following option.
        {"REFLAT=-22:22: 4.90 REFLONG=139:11: 9.10",
         {{"REFLAT", "-22:22: 4.90"}, {"REFLONG", "139:11: 9.10"}}},
        {"LAT=-22: 2: 4.9", {{"LAT", "-22: 2: 4.9"}}},
        {"LAT=10:30: LONG=1 ELEV=2:  words", {{"LAT", "10:30:"}, {"LONG", "1"}, {"ELEV", "2:"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::pair<QString, QString>> got;
        for (const auto& o : edi_options(QString::fromLatin1(c.line)))
            got.emplace_back(o.key, o.value);
        EXPECT_EQ(got, c.options);
    }
}

TEST(EdiHead, DatesInTheFormsRealFilesWrite) {
    struct Case {
        const char* text;
        QDate date;  // invalid: the text is no date
    };
    const Case cases[] = {
        {"03/15/05", QDate(2005, 3, 15)},
        {"03/15/95", QDate(1995, 3, 15)},
        {"03/15/1995", QDate(1995, 3, 15)},
        {"\"10/17/14\"", QDate(2014, 10, 17)},
        {"3/5/49", QDate(2049, 3, 5)},
        {"3/5/50", QDate(1950, 3, 5)},
        {"2015/02/03 06:26:32 UTC", QDate(2015, 2, 3)},
        {"08/17/14 04:58", QDate(2014, 8, 17)},
        {"2004-07-03T00:00:00+00:00", QDate(2004, 7, 3)},
        {"2004-07-03", QDate(2004, 7, 3)},
        {"12/15/2020 FILEBY=X", QDate(2020, 12, 15)},
        {"02/29/2000", QDate(2000, 2, 29)},
        // Numbers out of range, forms that fit none.
        {"13/01/05", QDate()},
        {"02/30/05", QDate()},
        {"02/29/2001", QDate()},
        {"99999999999/1/1", QDate()},
        {"1/1/99999999999", QDate()},
        {"2015/13/01", QDate()},
        {"2015/02/03 25:00", QDate()},
        {"1899/12/31", QDate()},
        {"03/15/195", QDate()},
        {"14 AUG 2014", QDate()},
        {"03.09.2010", QDate()},
        {"08/17/14 later", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(edi_date(QString::fromLatin1(c.text)).value_or(QDate()), c.date);
    }
}

TEST(EdiHead, DegreesKeepTheSignOfTheText) {
    struct Case {
        const char* text;
        double degrees;  // NAN: not an angle
    };
    const Case cases[] = {
        {"-0:17:00", -17.0 / 60.0},
        {"-30:15:36", -30.26},
        {"145:30:00", 145.5},
        {"+127:13:45.228", 127.0 + 13.0 / 60 + 45.228 / 3600},
        {"-34.64600", -34.646},
        {"22:49:25.4S", -(22.0 + 49.0 / 60 + 25.4 / 3600)},
        {"abc", NAN},
        {"12:75:00", NAN},
        {"", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = edi_degrees(QString::fromLatin1(c.text));
        if (std::isnan(c.degrees)) {
            EXPECT_FALSE(d.has_value());
        } else {
            ASSERT_TRUE(d.has_value());
            EXPECT_NEAR(*d, c.degrees, 1e-12);
        }
    }
}

TEST(EdiHead, SectidGivesAStationOnlyWhenItIsANumberAsAWhole) {
    EXPECT_EQ(sectid_station("12"), 12.0);
    EXPECT_EQ(sectid_station(" 12 "), 12.0);
    EXPECT_EQ(sectid_station("12.5"), 12.5);
    EXPECT_EQ(sectid_station("-3"), -3.0);
    for (const char* bad : {"23-18-021B", "23-18-022U", "S12", "12 13", "", "1e999"})
        EXPECT_FALSE(sectid_station(QString::fromLatin1(bad)).has_value()) << bad;

    // Two stations 100 m apart must not become one station 23.
    std::vector<double> stations;
    ImportProblem p;
    std::vector<EdiSectionId> ids = {
        {10, true, "12", 11, true}, {30, false, "", 0, true}, {50, true, "23-18-021B", 51, true}};
    EXPECT_FALSE(edi_section_stations(ids, true, 0, 100, true, stations, p));
    EXPECT_EQ(p.line, 51);
    EXPECT_TRUE(p.what.contains("\"23-18-021B\"")) << p.what.toStdString();
    EXPECT_TRUE(p.what.contains("Start Station")) << p.what.toStdString();

    // A section without SECTID keeps the station before it; the first one
    // has none before it.
    ids[2].sectid = "14";
    ASSERT_TRUE(edi_section_stations(ids, true, 0, 100, true, stations, p));
    EXPECT_EQ(stations, (std::vector<double>{12, 12, 14}));
    ids[0].has_sectid = false;
    EXPECT_FALSE(edi_section_stations(ids, true, 0, 100, true, stations, p));
    EXPECT_EQ(p.line, 10);

    // Without SECTID: stepped per stored section only; from the file name
    // not stepped at all.
    ids[1].stored = false;
    ASSERT_TRUE(edi_section_stations(ids, false, 500, 25, true, stations, p));
    EXPECT_EQ(stations[0], 500.0);
    EXPECT_EQ(stations[2], 525.0);
    ASSERT_TRUE(edi_section_stations(ids, false, 500, 25, false, stations, p));
    EXPECT_EQ(stations[2], 500.0);
}

TEST(EdiHead, ReferencePositionAndDefinitions) {
    // REFLAT/REFLONG of the definition section win over LAT/LONG of the
    // head; a comment line does not end the definition section; LAT in the
    // information block is no position.
    auto lines = lines_of(
        ">HEAD\nLAT=-22:49:25.4\nLONG=139:17:40.9\nELEV=158\n>INFO\nLAT=1:0:0\n"
        ">=DEFINEMEAS\n>!**** OFFSETS ARE RELATIVE TO THIS ****!\nREFLAT=-30:00:00\n"
        "REFLONG=147:00:00\n"
        ">EMEAS ID=1 CHTYPE=EX X=-50 Y=20 Z=3\n  X2=50 Y2=20\n"
        ">HMEAS ID=2 CHTYPE=NONE AZM=5\n>HMEAS ID=3 CHTYPE=NONE\n"
        ">=MTSECT\n");
    EdiHead head;
    read_edi_head(lines, ">=MTSECT", head);
    EXPECT_EQ(head.section_index, 14);
    EXPECT_EQ(head.latitude, "-30:00:00");
    EXPECT_EQ(head.longitude, "147:00:00");
    EXPECT_EQ(head.position_line, 9);
    EXPECT_EQ(head.elevation, "158");  // no REFELEV: the head's ELEV
    ASSERT_EQ(head.measurements.size(), 3u);
    EXPECT_EQ(head.measurements[0].x2, 50.0);  // a definition over two lines
    // Untyped definitions repeat no channel type: none of them is remote.
    for (const auto& m : head.measurements) EXPECT_FALSE(m.remote);
    EXPECT_EQ(channel_type(head.measurements[1], "HX"), "HX");
    EXPECT_EQ(channel_type(head.measurements[1], "MAXBLKS"), "NONE");
    EXPECT_EQ(channel_type(head.measurements[0], "EY"), "EX");  // a typed one keeps its type

    lines = lines_of(">HEAD\nLAT=-22:49:25.4\nLONG=139:17:40.9\n>=DEFINEMEAS\n>=MTSECT\n");
    read_edi_head(lines, ">=MTSECT", head);
    EXPECT_EQ(head.latitude, "-22:49:25.4");
    EXPECT_EQ(head.position_line, 2);
}

// A UTM zone 55 south on GRS80: central meridian 147 E. On the central
// meridian at 30 S the easting is the false easting, 500000, and the
// northing 10000000 - 0.9996 x 3320113.398 (the GRS80 meridian arc from the
// equator to 30 degrees, a published value) = 6681214.65; 0.5 m tolerance.
TEST(EdiHead, ReferencePositionConvertsThroughTheSurveysSystem) {
    qnd::CoordSystem cs = coordsys_test::utm("UTM zone 55 south");

    EdiHead head;
    head.latitude = "-30:00:00";
    head.longitude = "147:00:00";
    head.elevation = "120";
    EdiReferenceOffsets o;
    QString what;
    EXPECT_FALSE(convert_reference_position(head, cs, o, what));
    EXPECT_EQ(what, "The projection has not been defined");

    int status = -1;
    QStringList told;
    coordsys::decode_coordinate_system(cs, status, told);
    ASSERT_TRUE(cs.valid);
    ASSERT_TRUE(convert_reference_position(head, cs, o, what)) << what.toStdString();
    EXPECT_NEAR(o.east, 500000.0, 0.5);
    EXPECT_NEAR(o.north, 6681214.65, 0.5);
    EXPECT_EQ(o.elevation, 120.0);

    std::vector<EdiMeasurement> ms(2);
    ms[0].x = -50;
    ms[0].y = 20;
    ms[0].x2 = 50;
    ms[1].magnetic = true;
    ms[1].x2 = 7;  // not a position of an H definition
    shift_measurements(ms, o);
    EXPECT_EQ(ms[0].x, o.north - 50);
    EXPECT_EQ(ms[0].y, o.east + 20);
    EXPECT_EQ(ms[0].x2, o.north + 50);
    EXPECT_EQ(ms[0].z2, 120.0);
    EXPECT_EQ(ms[1].x2, 7.0);

    struct Bad {
        const char* lat;
        const char* lon;
        const char* elev;
        const char* says;
    };
    const Bad bad[] = {
        {"", "147", "", "gives no reference position"},
        {"-95:00:00", "147", "", "is not a latitude"},
        {"-30", "east", "", "is not a longitude"},
        {"-30", "147", "high", "is not a number"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.says);
        head.latitude = b.lat;
        head.longitude = b.lon;
        head.elevation = b.elev;
        EXPECT_FALSE(convert_reference_position(head, cs, o, what));
        EXPECT_TRUE(what.contains(QLatin1String(b.says))) << what.toStdString();
    }
}
