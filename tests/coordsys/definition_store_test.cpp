// Definitions in the per-user settings: the stored text, loading and saving.
#include "coordsys/definition_store.h"

#include <gtest/gtest.h>

#include "coordsys/definitions.h"
#include "coordsys_fixture.h"

using namespace coordsys;
using coordsys_test::lambert;
using coordsys_test::utm;

// Checks the text form of a coordinate system and the per-user settings that hold it. Single
// values go through coord_system_value_text and parse_coord_system_value; whole sets go from the
// in-memory list to the settings and back. The fixture's store() plants a raw value and stored()
// reads one, so a test can tell what loading does to the settings, while messages gathers the
// reports. List and settings are separate state: a test that wants to see only what was stored has
// to empty the list before loading.
class DefinitionStore : public coordsys_test::CoordsysTest {};

TEST_F(DefinitionStore, StoredTextHasTwelveFieldsInTheirOrder) {
    // Written by hand from the field order: datum first, scale factor after
    // the false easting and northing, zone number last; short number form.
    CoordSystem cs = utm("x");
    // Projection and hemisphere are both 2, so a datum of 20 makes a first field that has slipped
    // out of place visible.
    cs.datum = 20;
    EXPECT_EQ(coord_system_value_text(cs),
              " 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55");
}

TEST_F(DefinitionStore, StoredTextReadsBack) {
    struct Case {
        const char* text;
        const char* fault;  // nullptr: read
    };
    // Twelve fields are required and a thirteenth, the EPSG code, may be absent, empty or a whole
    // number; text there or a fourteenth field fails. A value that stops after the zone width is
    // blamed on zone_width, with or without a closing semicolon, not on the missing zone number. A
    // decimal comma is refused as well.
    const Case cases[] = {
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55", nullptr},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55;", nullptr},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55; 32755", nullptr},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55;EPSG", "EPSG code is invalid"},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55; 1; 2", "EPSG code is invalid"},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6", "coord_system zone_width invalid"},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6;", "coord_system zone_width invalid"},
        {"x; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55", "coord_system datum invalid"},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; 0,9996; 6; 55",
         "coord_system scale_factor invalid"},
        {" 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; z",
         "coord_system zone_number invalid"},
    };
    for (const Case& c : cases) {
        CoordSystem cs;
        QString fault;
        const bool ok = parse_coord_system_value(QString::fromLatin1(c.text), cs, fault);
        EXPECT_EQ(ok, c.fault == nullptr) << c.text;
        // The three fields checked after a good read are the first, the last and a fractional one,
        // so a shift by one field would show. The scale factor has to match 0.9996 exactly.
        if (c.fault)
            EXPECT_EQ(fault, c.fault) << c.text;
        else
            EXPECT_TRUE(cs.datum == 20 && cs.zone_number == 55 && cs.scale_factor == 0.9996)
                << c.text;
    }
    // Whole-number fields round halves to even.
    CoordSystem cs;
    QString fault;
    // Both ties lie halfway: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would give a datum of
    // 3.
    ASSERT_TRUE(parse_coord_system_value(" 2.5; 3.5; 2; 0; 0; 0; 0; 0; 0; 1; 6; 1", cs, fault));
    EXPECT_EQ(cs.datum, 2);
    EXPECT_EQ(cs.projection, 4);
}

TEST_F(DefinitionStore, AnyNameAndEveryDigitSurviveSaveAndLoad) {
    const QString names[] = {"GDA94 / MGA zone 55", "C:\\grids\\local", "AGD66 | AMG55",
                             "  padded name  ", "a;b=c"};
    // Each name gets its own zone, 50 to 54, because an ordinary add under a new name replaces an
    // entry with equal values, and the count of 5 would not be reached.
    int zone = 50;
    for (const QString& n : names) {
        CoordSystem cs = utm(n, zone++);
        // These numbers need more digits than a short default format keeps, so the exact
        // comparisons below fail if saving rounds them.
        cs.Origin_Longitude = 147.123456789012;
        cs.scale_factor = 0.99962;
        cs.false_northing = 1e7 + 0.1;
        add_coord_definitions_to_list(cs, messages);
    }
    ASSERT_EQ(coord_system_count, 5);
    const QStringList before = list_names();
    // Empties the list but leaves the settings, so what is listed afterwards was read from the
    // store.
    reset_coordsys_state();
    load_coord_system_definitions(messages);
    EXPECT_EQ(list_names().size(), 5);
    // The blanks around a padded name are not expected to survive, hence the trimmed form; blanks,
    // bars and separators inside a name are.
    for (const QString& n : before)
        EXPECT_TRUE(list_names().contains(n.trimmed())) << n.toStdString();
    for (int i = 1; i <= coord_system_count; ++i) {
        const CoordSystem& cs = coord_system_entry(i);
        EXPECT_EQ(cs.Origin_Longitude, 147.123456789012);
        EXPECT_EQ(cs.scale_factor, 0.99962);
        EXPECT_EQ(cs.false_northing, 1e7 + 0.1);
        EXPECT_TRUE(cs.valid);
    }
}

TEST_F(DefinitionStore, MalformedValuesAreReportedAndKept) {
    store("Good", " 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 55");
    store("Short", " 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6");
    store("Empty", "   ");
    // Both bad values are passed over without ending the load: Good is still listed, and the two
    // names share one message.
    load_coord_system_definitions(messages);
    EXPECT_EQ(list_names(), (QStringList{"Good"}));
    ASSERT_EQ(messages.size(), 1u);  // one report for the lot
    const QString m = messages.front();
    EXPECT_TRUE(m.contains("Short (coord_system zone_width invalid)")) << m.toStdString();
    EXPECT_TRUE(m.contains("Empty")) << m.toStdString();
    // Loading neither deletes nor rewrites a value it can't read, so the user's text is still
    // there to be repaired.
    EXPECT_EQ(stored("Short"), " 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6");
    EXPECT_EQ(stored("Empty"), "   ");
}

TEST_F(DefinitionStore, StoredDefinitionThatFailsDecodingIsStillListed) {
    store("Zone zero", " 20; 2; 2;-177; 0; 0; 0; 500000; 10000000; .9996; 6; 0");
    load_coord_system_definitions(messages);
    // Zone number 0 is a readable number, so parsing passes and the later decoding step objects.
    // The entry therefore stays in the list with valid false, unlike a malformed value.
    EXPECT_EQ(messages, (QStringList{"The zone number is invalid"}));
    EXPECT_EQ(list_names(), (QStringList{"Zone zero"}));
    EXPECT_FALSE(coord_system_entry(1).valid);
}

TEST_F(DefinitionStore, EqualValuesUnderTwoStoredNamesAreBothKept) {
    const QString text = coord_system_value_text(lambert("x"));
    store("First", text);
    store("Second", text);
    // Loading must not apply the rule of an ordinary add, where equal values under a new name
    // replace the older entry and remove its stored value.
    load_coord_system_definitions(messages);
    EXPECT_EQ(list_names(), (QStringList{"First", "Second"}));
    EXPECT_EQ(stored("First"), text);
}

TEST_F(DefinitionStore, SavingOneOrAll) {
    add_coord_definitions_to_list(utm("A", 50), messages);
    add_coord_definitions_to_list(utm("B", 51), messages);
    // The two adds have already saved their entries. Clearing the section makes the later counts
    // show what save_coord_system_definitions writes itself.
    outside::delete_setting(kSettingsApp, kSettingsSection);
    coord_system_entry(2).zone_number = 52;
    // Entries count from 1, so 2 is B, with the zone changed directly in the list; 0 stands for
    // the whole list. The zone number is the last field, which is why the stored text ends in 52.
    save_coord_system_definitions(2);
    EXPECT_EQ(stored_count(), 1);
    EXPECT_TRUE(stored("B").endsWith("; 52"));
    save_coord_system_definitions(0);
    EXPECT_EQ(stored_count(), 2);
}
