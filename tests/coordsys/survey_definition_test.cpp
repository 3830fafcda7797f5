// The survey's coordinate system in its database.
#include "coordsys/survey_definition.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include "coordsys/definitions.h"
#include "coordsys_fixture.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

using namespace coordsys;
using coordsys_test::lambert;
using coordsys_test::utm;

// Checks the one coordinate system that a survey keeps in its own database. make_survey creates a
// file; open and close follow the order of the main window, so the global survey_coord_system is
// reset around each change of survey. The tests save or adopt a definition, then read it back from
// the table to compare stored and in-memory state. Saving and reading work on the global
// survey_database, so a survey has to be open first.
class SurveyDefinition : public coordsys_test::CoordsysTest {
  protected:
    // The shared fixture is set up first and torn down last, with the database state reset inside
    // it at both ends, so a test that stops before close() leaves no survey to the next.
    void SetUp() override {
        coordsys_test::CoordsysTest::SetUp();
        survey_db::reset_survey_db_state();
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        coordsys_test::CoordsysTest::TearDown();
    }
    // A new survey file, not open.
    QString make_survey() {
        // The file name is the same each time, so every survey needs a folder of its own; one test
        // has two surveys side by side.
        const QString dir =
            testenv::temp_dir() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(dir);
        survey_db::database_path = dir + "/survey.mdb";
        int status = 0;
        survey_db::create_database(survey_db::database_path, status);
        EXPECT_EQ(status, 0);
        return survey_db::database_path;
    }
    void open(const QString& path) {
        // As the main window opens a survey: the file, then its coordinate
        // system.
        survey_db::database_path = path;
        // Reset before opening, so that a survey without a definition can't show the one of the
        // survey before it.
        coordsys::reset_survey_coord_system();
        ASSERT_EQ(survey_db::open_database(path), QString());
        int status = 0;
        coordsys::open_survey_coord_system(status, messages);
        // Set last, once the file is open and its coordinate system has been dealt with.
        survey_db::database_open = true;
    }
    void close() {
        int status = 0;
        coordsys::reset_survey_coord_system();
        survey_db::close_database(status);
        survey_db::database_open = false;
    }
    static int rows() {
        // The table name holds blanks and needs the brackets. Its spelling is that of the
        // database, so correcting it here would make the query fail.
        auto st =
            survey_db::survey_database.prepare("SELECT COUNT(*) FROM [Projection Defintion Table]");
        st.step();
        return st.get_int(0);
    }
};

TEST_F(SurveyDefinition, SavedDefinitionReadsBackWithEveryDigit) {
    open(make_survey());
    // The apostrophe would end a quoted SQL text too early if the name were pasted into the
    // statement.
    CoordSystem cs = lambert("O'Brien's grid", -28.123456789012, -36.5);
    cs.scale_factor = 0.99962;
    cs.zone_width = 6.5;  // kept, not rounded by the column
    cs.zone_number = 3;
    ASSERT_TRUE(save_projection_definition(cs, messages));
    CoordSystem back;
    int status = 0;
    read_projection_definition(back, status);
    EXPECT_EQ(back.Name, cs.Name);
    // The comparison ignores names, which is why the name has its own check above.
    EXPECT_TRUE(compare_coordinate_system_values(back, cs));
    close();
}

TEST_F(SurveyDefinition, TheSurveyHoldsOneDefinition) {
    open(make_survey());
    ASSERT_TRUE(save_projection_definition(utm("First", 50), messages));
    ASSERT_TRUE(save_projection_definition(utm("Second", 51), messages));
    // Saving under another name replaces the earlier row instead of adding a second one.
    EXPECT_EQ(rows(), 1);
    CoordSystem back;
    int status = 0;
    read_projection_definition(back, status);
    EXPECT_EQ(back.Name, "Second");
    EXPECT_EQ(back.zone_number, 51);
    // Saving under the same name rewrites the row and keeps its ID.
    auto id = [] {
        auto st = survey_db::survey_database.prepare("SELECT ID FROM [Projection Defintion Table]");
        st.step();
        return st.get_int(0);
    };
    // Taken after Second was stored, so the comparison below covers a save under an unchanged
    // name, where the row is updated and not deleted and inserted again.
    const int before = id();
    ASSERT_TRUE(save_projection_definition(utm("Second", 52), messages));
    EXPECT_EQ(id(), before);
    EXPECT_EQ(rows(), 1);
    close();
}

TEST_F(SurveyDefinition, NameLongerThanTheColumnIsRefusedWithAMessage) {
    open(make_survey());
    ASSERT_TRUE(save_projection_definition(utm("Kept", 50), messages));
    const QString long_name(33, QLatin1Char('x'));
    // 33 characters is one too many; the 32 of the last save in this test just fit. A longer name
    // is refused whole, not shortened, and the message quotes it.
    EXPECT_FALSE(save_projection_definition(utm(long_name, 51), messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(long_name));
    CoordSystem back;
    int status = 0;
    read_projection_definition(back, status);
    EXPECT_EQ(back.Name, "Kept");  // what was stored stays
    EXPECT_TRUE(save_projection_definition(utm(QString(32, QLatin1Char('y')), 52), messages));
    close();
}

TEST_F(SurveyDefinition, OnlyADefinitionThatDecodesReplacesTheSurveys) {
    open(make_survey());
    // The name passed separately wins over the one inside the definition, so the survey ends up
    // with MGA55 and not first.
    ASSERT_TRUE(adopt_survey_coord_system(utm("first", 55), "MGA55", messages));
    EXPECT_TRUE(survey_coord_system.valid);
    EXPECT_EQ(survey_coord_system.Name, "MGA55");
    // A copy, since the global itself may be changed by the next call.
    const CoordSystem kept = survey_coord_system;

    // Zone 0 does not decode: the survey keeps its valid definition, in
    // memory and stored.
    EXPECT_FALSE(adopt_survey_coord_system(utm("bad", 0), "Broken", messages));
    EXPECT_EQ(messages.back(), "The zone number is invalid");
    EXPECT_TRUE(survey_coord_system.valid);
    EXPECT_EQ(survey_coord_system.Name, kept.Name);
    EXPECT_EQ(survey_coord_system.zone_number, kept.zone_number);
    CoordSystem back;
    int status = 0;
    // Reads the table and not the global, to show that the refused definition did not reach the
    // database either.
    read_projection_definition(back, status);
    EXPECT_EQ(back.Name, "MGA55");
    close();
}

TEST_F(SurveyDefinition, EachSurveyOpensWithItsOwnCoordinateSystem) {
    // Both files exist before either is opened, so the switch between them below involves no
    // creation step.
    const QString with = make_survey();
    const QString without = make_survey();
    open(with);
    ASSERT_TRUE(save_projection_definition(utm("MGA55", 55), messages));
    close();
    EXPECT_EQ(survey_coord_system.projection, qnd::kLocalGrid);  // reset on close

    open(with);
    EXPECT_EQ(survey_coord_system.Name, "MGA55");
    // The definition comes from the file again after the reset, and opening has decoded it as well
    // as read it.
    EXPECT_TRUE(survey_coord_system.valid);
    close();
    EXPECT_FALSE(survey_coord_system.valid);
    EXPECT_TRUE(survey_coord_system.Name.isEmpty());

    // A survey without a definition does not inherit the one opened before.
    open(with);
    close();
    open(without);
    // The survey opened just before had MGA55, so a local grid here shows that nothing was carried
    // over.
    EXPECT_EQ(survey_coord_system.projection, qnd::kLocalGrid);
    EXPECT_FALSE(survey_coord_system.valid);
    close();
}
