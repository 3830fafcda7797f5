// Identifiers, line texts as coordinates, station and location look-ups.
#include "survey_db/record_helpers.h"

#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

class RecordHelpersTest : public survey_test::SurveyTest {
  protected:
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
    }
    StationLocation at(double map_x, double map_y, double elevation) {
        StationLocation l;
        l.MapX = map_x;
        l.MapY = map_y;
        l.Elevation = elevation;
        return l;
    }
};

TEST(ParseCoordinate, LineTextsAsSignedNumbers) {
    // Expected values by hand from the rule: the whole number, else the
    // leading number without the last character, negated for W and S.
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {{"1200", 1200}, {"1200N", 1200}, {"1200S", -1200}, {"12.5w", -12.5f},
                          {"35W", -35},   {"L7", 0},       {"", -99999},     {"  100s ", -100},
                          {"-20", -20},   {"N", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(parse_coordinate(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(line_has_number("1200S"));
    EXPECT_TRUE(line_has_number("7"));
    EXPECT_FALSE(line_has_number("L7"));
    EXPECT_FALSE(line_has_number("North"));
}

TEST_F(RecordHelpersTest, NextIdTakesNamesOnlyFromTheSchema) {
    EXPECT_EQ(next_id("[Projection Defintion Table]", "ID"), 1);
    survey_database.exec(
        "INSERT INTO [Projection Defintion Table] (ID, Name) VALUES (2, 'a'), (4, 'b')");
    EXPECT_EQ(next_id("[Projection Defintion Table]", "ID"), 5);
    EXPECT_EQ(next_id(" Projection Defintion Table ", "ID"), 5);
    // Names outside the schema give the fallback and run nothing.
    EXPECT_EQ(next_id("FileTable; DROP TABLE FileTable", "ID"), 1);
    EXPECT_EQ(next_id("FileTable", "ID) FROM FileTable; --"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'FileTable'"), 1);
}

TEST_F(RecordHelpersTest, LookUpAddAndShareLocations) {
    // Look-up only of a station not stored: nothing added, local
    // coordinates from line and station (line 100S, flag clear: X 250, Y -100).
    StationLocation l = at(5, 6, 7);
    ASSERT_EQ(find_or_add_station(0, 0, "100S", 250, l), 0);
    EXPECT_EQ(l.StationID, -1);
    EXPECT_EQ(l.LocationID, -1);
    EXPECT_EQ(l.LocalX, 250);
    EXPECT_EQ(l.LocalY, -100);
    EXPECT_EQ(l.MapX, 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 0);

    // Added, then found again without a second row.
    ASSERT_EQ(find_or_add_station(1, 0, "100S", 250, l), 0);
    const int first_station = l.StationID, first_location = l.LocationID;
    EXPECT_GT(first_station, 0);
    EXPECT_GT(first_location, 0);
    StationLocation again = at(0, 0, 0);
    ASSERT_EQ(find_or_add_station(2, 0, "100S", 250, again), 0);
    EXPECT_EQ(again.StationID, first_station);
    EXPECT_EQ(again.LocationID, first_location);
    EXPECT_EQ(again.MapX, 5);  // from the location
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 1);

    // With the flag set the line gives local X: line 250, station -99.2
    // lies at city-block distance 0.8 from (250, -100): shares the location
    // and stores its map values instead of its own.
    StationLocation near = at(50, 60, 70);
    ASSERT_EQ(find_or_add_station(1, 1, "250", -99.2, near), 0);
    EXPECT_EQ(near.LocationID, first_location);
    EXPECT_EQ(near.MapX, 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE MapX = 5"), 2);

    // Exactly 1 away: a location of its own.
    StationLocation far = at(8, 8, 8);
    ASSERT_EQ(find_or_add_station(1, 0, "100S", 251, far), 0);
    EXPECT_NE(far.LocationID, first_location);
    EXPECT_EQ(far.MapX, 8);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 2);
}

TEST_F(RecordHelpersTest, LinesWithoutANumberKeepTheirOwnLocation) {
    // "L7" and "L8" both read as line 0: station 100 of each must not take
    // the other's map position.
    StationLocation a = at(1000, 2000, 30);
    ASSERT_EQ(find_or_add_station(1, 0, "L7", 100, a), 0);
    StationLocation b = at(5000, 6000, 40);
    ASSERT_EQ(find_or_add_station(1, 0, "L8", 100, b), 0);
    EXPECT_NE(a.LocationID, b.LocationID);
    EXPECT_EQ(b.MapX, 5000);
    EXPECT_EQ(b.Elevation, 40);
    StationLocation found = at(0, 0, 0);
    ASSERT_EQ(find_or_add_station(1, 0, "L8", 100, found), 0);
    EXPECT_EQ(found.StationID, b.StationID);
    EXPECT_EQ(found.LocationID, b.LocationID);
    EXPECT_EQ(found.MapY, 6000);
}

TEST_F(RecordHelpersTest, QuotedLinesMatchLiterallyAndStationsComeInLineOrder) {
    const QString hostile = QStringLiteral("O'Neil'; DROP TABLE FileTable--");  // 31 characters
    StationLocation l;
    ASSERT_EQ(find_or_add_station(1, 0, hostile, 10, l), 0);
    StationLocation again;
    ASSERT_EQ(find_or_add_station(0, 0, hostile, 10, again), 0);
    EXPECT_EQ(again.StationID, l.StationID);

    for (const char* line : {"200N", "35W", "1200", "200N"}) {
        StationLocation s;
        ASSERT_EQ(find_or_add_station(1, 0, line, line[0] == '3' ? 5 : 40, s), 0);
    }
    StationLocation s;
    ASSERT_EQ(find_or_add_station(1, 0, "200N", 7.5, s), 0);
    // Val: "O'Neil..." 0, "35W" 35, "200N" 200 (stations 7.5 then 40), "1200" 1200.
    std::vector<std::pair<QString, double>> order;
    for (const auto& r : stations_in_order()) order.emplace_back(r.SurveyLine, r.Station);
    EXPECT_EQ(order, (std::vector<std::pair<QString, double>>{
                         {hostile, 10}, {"35W", 5}, {"200N", 7.5}, {"200N", 40}, {"1200", 40}}));
}

}  // namespace
