// Identifiers, line texts as coordinates, station and location look-ups.
#include "survey_db/record_helpers.h"

#include <iterator>
#include <map>
#include <random>
#include <tuple>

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

// Stations that no reading refers to any more go, and their locations with
// them unless a station left may share one; a station with a reading of
// any kind stays.
TEST_F(RecordHelpersTest, StationsWithoutReadingsGoWithTheLocationsNoOneShares) {
    struct Station {
        const char* line;
        double station;
        int reduction_type;  // of the one reading it keeps; -1 none
        bool kept;
    };
    // Line 100S, flag clear: local (station, -100). Station 0.6 lies 0.6
    // from station 0 and shares its location; 300 has a location of its
    // own; "L7" (no line number) owns its location by line and station.
    const Station stations[] = {
        {"100S", 0, -1, false}, {"100S", 0.6, 0, true}, {"100S", 300, -1, false},
        {"100S", 400, 2, true}, {"L7", 100, -1, false}, {"L7", 200, 1, true},
        {"100S", 500, 0, true},
    };
    for (const Station& s : stations) {
        StationLocation l;
        ASSERT_EQ(find_or_add_station(1, 0, s.line, s.station, l), 0);
        if (s.reduction_type >= 0)
            survey_database
                .prepare(
                    "INSERT INTO ReadingsDataTable (FileID, StationID, LocationID, LineNumber, "
                    "Station, ReductionType, DataType) VALUES (?, ?, ?, ?, ?, ?, 'ExHy')")
                .bind_all(s.reduction_type == 0 ? 1 : -1, l.StationID, l.LocationID,
                          QString::fromLatin1(s.line), s.station, s.reduction_type)
                .run();
    }
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 6);

    EXPECT_EQ(remove_stations_without_readings(), 3);
    std::vector<std::pair<QString, double>> left;
    for (const auto& r : stations_in_order()) left.emplace_back(r.SurveyLine, r.Station);
    EXPECT_EQ(left, (std::vector<std::pair<QString, double>>{
                        {"L7", 200}, {"100S", 0.6}, {"100S", 400}, {"100S", 500}}));
    // The location of 0 stays with 0.6; those of 300 and L7 100 go.
    std::vector<double> locations;
    auto st = survey_database.prepare("SELECT Station FROM LocationLookupTable ORDER BY ID");
    while (st.step()) locations.push_back(st.get_double(0));
    EXPECT_EQ(locations, (std::vector<double>{0, 400, 200, 500}));
    // Nothing more to remove; a look-up finds what is left as before.
    EXPECT_EQ(remove_stations_without_readings(), 0);
    StationLocation l;
    ASSERT_EQ(find_or_add_station(0, 0, "100S", 0.6, l), 0);
    EXPECT_GT(l.LocationID, 0);
}

// Crossing lines share the location at their crossing: station 100 of line
// 10E, the line taken as local east, stands at local (10, 100), as station
// 10 of line 100N does with the line taken as local north, and takes its
// location and position, whatever its own file says.
TEST_F(RecordHelpersTest, CrossingLinesShareTheLocationAtTheirCrossing) {
    StationLocation north = at(500000, 7000000, 20);
    ASSERT_EQ(find_or_add_station(1, 0, "100N", 10, north), 0);
    StationLocation east = at(1500000, 7500000, 900);
    ASSERT_EQ(find_or_add_station(1, 1, "10E", 100, east), 0);
    EXPECT_EQ(std::vector<double>({east.LocalX, east.LocalY}), std::vector<double>({10, 100}));
    EXPECT_EQ(east.LocationID, north.LocationID);
    EXPECT_EQ(std::vector<double>({east.MapX, east.MapY, east.Elevation}),
              std::vector<double>({500000, 7000000, 20}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 1);
}

// A location stays only while some station's look-up takes it: the first,
// by identifier, within a city-block distance below 1 of the station's
// position rounded to a tenth, or for a line without a number the first of
// its own line and station. Distances below by hand.
TEST_F(RecordHelpersTest, ALocationStaysOnlyWhileAStationsLookUpTakesIt) {
    const auto add_location = [](const char* line, double station, double x, double y) {
        survey_database
            .prepare(
                "INSERT INTO LocationLookupTable (SurveyLine, Station, LocalX, LocalY, MapX, "
                "MapY, Elevation) VALUES (?, ?, ?, ?, 0, 0, 0)")
            .bind_all(QString::fromLatin1(line), station, x, y)
            .run();
        return static_cast<int>(survey_database.last_insert_rowid());
    };
    // Stored before the stations are added: 700.5, 0.5 from station 700,
    // which shares it; 499.1, 0.96 from station 500.06 but 1 from its
    // rounded 500.1, which gets a location of its own.
    const int shared = add_location("100S", 700.5, 700.5, -100);
    add_location("100S", 499.1, 499.1, -100);
    // Line 100S, flag clear: local (station, -100). L7 has no number: its
    // station owns the location of its line and station, local (100, 0).
    std::vector<int> own;
    for (const auto& [line, station] : std::vector<std::pair<const char*, double>>{
             {"100S", 250}, {"100S", 500.06}, {"L7", 100}, {"100S", 700}}) {
        StationLocation l;
        ASSERT_EQ(find_or_add_station(1, 0, line, station, l), 0);
        own.push_back(l.LocationID);
    }
    EXPECT_EQ(own[3], shared);
    struct Leftover {
        const char* why;
        const char* line;
        double station, x, y;
    };
    const Leftover leftovers[] = {
        {"within reach of 250, but 250 takes its own first", "100S", 250.5, 250.5, -100},
        {"exactly 1 from 250", "100S", 251, 251, -100},
        {"57 from any station", "100S", 307, 307, -100},
        {"a line and station no station bears", "L7", 300, 300, 0},
        {"the second of L7 100's line and station", "L7", 100, 100, 0},
    };
    for (const Leftover& l : leftovers) add_location(l.line, l.station, l.x, l.y);

    // The leftovers go, and 499.1 with them.
    EXPECT_EQ(remove_locations_not_taken(), static_cast<int>(std::size(leftovers)) + 1);
    std::vector<int> left;
    auto st = survey_database.prepare("SELECT ID FROM LocationLookupTable ORDER BY ID");
    while (st.step()) left.push_back(st.get_int(0));
    EXPECT_EQ(left, (std::vector<int>{shared, own[0], own[1], own[2]}));
    EXPECT_EQ(remove_locations_not_taken(), 0);
    // Each station finds its location as before.
    for (const auto& [line, station, id] :
         std::vector<std::tuple<const char*, double, int>>{{"100S", 250, own[0]},
                                                           {"100S", 500.06, own[1]},
                                                           {"L7", 100, own[2]},
                                                           {"100S", 700, shared}}) {
        StationLocation l;
        ASSERT_EQ(find_or_add_station(0, 0, line, station, l), 0);
        EXPECT_EQ(l.LocationID, id) << line << ' ' << station;
    }
}

// Stations come and go as files are imported onto other station numbers:
// each station added stores a reading with the location it was given, the
// readings of some stations go, and the end-of-run step removes the
// stations left without readings and the locations no look-up takes. At
// every step each station's look-up takes the location it took before the
// step and that its readings name, and every reading names a location that
// exists. The stations lie on lines and stations of hundredths, so that
// rounding to a tenth and reaches just below 1 come up: first by hand, then
// in random rounds (a fixed seed).
TEST_F(RecordHelpersTest, EveryReadingKeepsTheLocationItsStationTakes) {
    struct Added {
        QString line;
        double station;
        int location;
    };
    std::map<int, Added> added;  // by station ID
    const auto add = [&](const QString& line, double station, int local_east) {
        StationLocation l;
        ASSERT_EQ(find_or_add_station(1, local_east, line, station, l), 0);
        survey_database
            .prepare(
                "INSERT INTO ReadingsDataTable (FileID, StationID, LocationID, LineNumber, "
                "Station, ReductionType, DataType) VALUES (1, ?, ?, ?, ?, 0, 'ExHy')")
            .bind_all(l.StationID, l.LocationID, line, station)
            .run();
        added.try_emplace(l.StationID, Added{line, station, l.LocationID});
    };
    const auto take_away = [&](const QString& line, double station) {
        survey_database
            .prepare("DELETE FROM ReadingsDataTable WHERE LineNumber = ? AND Station = ?")
            .bind_all(line, station)
            .run();
    };
    // Each station's look-up, and the readings, against what they took
    // before; then the end-of-run step, and the same again.
    const auto check = [&](const std::string& when) {
        for (const bool after_the_step : {false, true}) {
            SCOPED_TRACE(when + (after_the_step ? ", after the step" : ", before the step"));
            if (after_the_step) remove_stations_without_readings();
            for (const StationRow& s : stations_in_order()) {
                const Added& a = added.at(s.ID);
                StationLocation l;
                ASSERT_EQ(find_or_add_station(0, 1, s.SurveyLine, s.Station, l), 0);
                EXPECT_EQ(l.LocationID, a.location)
                    << s.SurveyLine.toStdString() << ' ' << s.Station;
            }
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable r WHERE NOT EXISTS (SELECT 1 "
                             "FROM LocationLookupTable l WHERE l.ID = r.LocationID)"),
                      0);
            if (HasFailure()) return;
        }
    };

    // By hand. Station 10.9 of 100N shares the location of 10 (0.9 away)
    // and keeps it when 10 goes. Station 5 of 99.07N stands at 99.1 once
    // rounded, that of 100.06N at 100.1: 1.03 apart, each has a location
    // of its own, though their unrounded lines lie 0.99 apart. Station 1
    // of AB (a line without a number, local line 0) takes its own location,
    // which station 1 of 0N shares; when AB 1 goes and comes back, it takes
    // that location again.
    add("100N", 10, 0);
    add("100N", 10.9, 0);
    add("99.07N", 5, 0);
    add("100.06N", 5, 0);
    add("AB", 1, 0);
    add("0N", 1, 0);
    ASSERT_FALSE(HasFatalFailure());
    check("added");
    take_away("100N", 10);
    take_away("AB", 1);
    check("100N 10 and AB 1 gone");
    add("AB", 1, 0);
    ASSERT_FALSE(HasFatalFailure());
    check("AB 1 back");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable WHERE SurveyLine = 'AB'"), 1);

    std::mt19937 random(20261218);
    const QString lines[] = {"99.07N", "99.5N", "100N", "100.06N", "L7", "AB", "0N", "3E"};
    std::uniform_int_distribution<int> line_of(0, static_cast<int>(std::size(lines)) - 1);
    std::uniform_int_distribution<int> hundredths(0, 400);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> die(0, 3);
    for (int round = 0; round < 12; ++round) {
        for (int k = 0; k < 15; ++k)
            add(lines[line_of(random)], hundredths(random) / 100.0, coin(random));
        ASSERT_FALSE(HasFatalFailure());
        for (const StationRow& s : stations_in_order())
            if (die(random) == 0) take_away(s.SurveyLine, s.Station);
        check("round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

}  // namespace
