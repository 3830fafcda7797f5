// Decoding, comparing and the ordered definition list.
#include "coordsys/definitions.h"

#include <gtest/gtest.h>

#include "coordsys_fixture.h"

using namespace coordsys;
using coordsys_test::lambert;
using coordsys_test::utm;

// Checks the rules for one definition and for the ordered list of them. Decoding validates a
// definition, sets its valid flag and reports through a status and messages; comparing looks at
// the defining values; adding combines both with name order, replacement and saving. The list and
// the settings are global state that add_coord_definitions_to_list changes together, so the tests
// look at both sides after an add. List entries are numbered from 1.
class Definitions : public coordsys_test::CoordsysTest {};

TEST_F(Definitions, DecodingChecksThenDerives) {
    struct Case {
        CoordSystem cs;
        const char* message;  // nullptr: accepted
        bool valid;
    };
    // A default definition is a local grid: decoding accepts it with status 0 and no message, yet
    // leaves valid false. Success and valid are therefore two different answers.
    CoordSystem local;
    local.Name = "local";
    CoordSystem epsg;
    epsg.projection = qnd::kEpsg3857;
    epsg.datum = 20;
    epsg.hemisphere = 1;
    epsg.scale_factor = 1;
    CoordSystem undefined = epsg;
    undefined.projection = 7;
    // On this map grid a zone width of 360 is still accepted, while 0 is refused.
    CoordSystem amg360 = utm("amg");
    amg360.projection = qnd::kAustralianMapGrid;
    amg360.zone_width = 360;
    amg360.Origin_Longitude = 1000;  // not checked for a grid
    CoordSystem amg0 = amg360;
    amg0.zone_width = 0;
    CoordSystem bad_lon = lambert("l");
    bad_lon.Origin_Longitude = 360.5;
    CoordSystem bad_lat = lambert("l");
    bad_lat.Origin_Latitude = -89.5;
    // Standard latitudes of 89 pass and 89.5 fails. The pair 0 and 0 is reported as not distinct
    // although it also adds up to zero, so that check comes before the one for symmetry. For
    // symmetry, -89 and 89 add up to 0 and fail, while -89 and 88 add up to -1 and pass.
    const Case cases[] = {
        {local, nullptr, false},
        {epsg, nullptr, true},
        {undefined, "The projection is undefined", false},
        {utm("u"), nullptr, true},
        {utm("u", 0), "The zone number is invalid", false},
        {amg360, nullptr, true},
        {amg0, "The zone width value is invalid", false},
        {lambert("l"), nullptr, true},
        {bad_lon, "The Central meridian is invalid", false},
        {bad_lat, "The Central latitude is invalid", false},
        {lambert("l", 89.5, 10), "Standard latitude 1 is invalid", false},
        {lambert("l", 10, -90), "Standard latitude 2 is invalid", false},
        {lambert("l", 0, 0), "Standard latitudes 1 and 2 must be distinct", false},
        {lambert("l", -89, 89),
         "Standard latitudes 1 and 2 must not lie symmetrically about the equator", false},
        {lambert("l", -89, 88), nullptr, true},
    };
    for (const Case& c : cases) {
        CoordSystem cs = c.cs;
        // Starts as true, so a refused definition shows false only if decoding cleared the flag
        // itself.
        cs.valid = true;
        const size_t before = messages.size();
        // 5 is neither of the two expected results, so decoding has to set the status on success
        // too.
        int status = 5;
        decode_coordinate_system(cs, status, messages);
        EXPECT_EQ(status, c.message ? -1 : 0) << cs.Name.toStdString();
        EXPECT_EQ(cs.valid, c.valid) << cs.projection;
        if (c.message) {
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back(), c.message);
        } else {
            EXPECT_EQ(messages.size(), before);
        }
    }
    CoordSystem l = local;
    // For a local grid, decoding zeroes the first derived parameter and leaves the fourth as it
    // was; the 7 would be lost if the whole array were cleared.
    l.derived_parameters[0] = 5;
    l.derived_parameters[3] = 7;
    int status = 0;
    decode_coordinate_system(l, status, messages);
    EXPECT_EQ(l.derived_parameters[0], 0.0);
    EXPECT_EQ(l.derived_parameters[3], 7.0);
}

TEST_F(Definitions, ComparingLooksAtValuesOnly) {
    CoordSystem a = utm("A"), b = utm("B");
    // Name, valid flag and derived parameters now all differ, and the two still count as equal:
    // only the values that define the system matter.
    b.valid = true;
    b.derived_parameters[0] = 1;
    EXPECT_TRUE(compare_coordinate_system_values(a, b));
    // Differs from 0.9996 by 1e-11, which a comparison with a tolerance would probably let
    // through.
    b.scale_factor = 0.99960000001;
    EXPECT_FALSE(compare_coordinate_system_values(a, b));  // exact, no tolerance
    b = utm("B", 56);
    EXPECT_FALSE(compare_coordinate_system_values(a, b));
}

TEST_F(Definitions, InsertionKeepsNameOrderIgnoringCase) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    add_coord_definitions_to_list(utm("Gamma", 52), messages);
    // Added last but listed in the middle. A case-sensitive order would put the lower-case name
    // after Gamma. The zones differ so that no add replaces an earlier entry for having equal
    // values.
    add_coord_definitions_to_list(utm("beta", 51), messages);
    EXPECT_EQ(list_names(), (QStringList{"Alpha", "beta", "Gamma"}));
    add_coord_definitions_to_list(utm("alpha2", 53), messages);
    EXPECT_EQ(list_names(), (QStringList{"Alpha", "alpha2", "beta", "Gamma"}));
    // The first add already makes room for 32 entries; capacity is not the number in use, which is
    // coord_system_count.
    EXPECT_EQ(coord_system_capacity, 32);
    EXPECT_EQ(stored_count(), 4);
    EXPECT_TRUE(coord_system_entry(2).valid);
    add_coord_definitions_to_list(CoordSystem{}, messages);  // no name: not added
    EXPECT_EQ(coord_system_count, 4);
}

TEST_F(Definitions, ReplacementByNameAndByValues) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    add_coord_definitions_to_list(utm("Zulu", 51), messages);
    // Same name apart from case, same values: nothing changes, nothing written.
    outside::delete_setting(kSettingsApp, kSettingsSection, "Alpha");
    add_coord_definitions_to_list(utm("ALPHA", 50), messages);
    EXPECT_EQ(list_names(), (QStringList{"Alpha", "Zulu"}));
    // The stored value was deleted by hand before the add, so any write would have brought it
    // back.
    EXPECT_EQ(stored("Alpha"), "<no value>");
    // Same name, other values: replaced in place under the new spelling.
    add_coord_definitions_to_list(utm("ALPHA", 49), messages);
    EXPECT_EQ(list_names(), (QStringList{"ALPHA", "Zulu"}));
    // Entry 1 is still the same place in the list, now holding zone 49 in place of 50.
    EXPECT_EQ(coord_system_entry(1).zone_number, 49);
    // New name, same values as Zulu: Zulu's stored value goes, the entry is
    // replaced in place.
    add_coord_definitions_to_list(utm("Bravo", 51), messages);
    EXPECT_EQ(list_names(), (QStringList{"ALPHA", "Bravo"}));
    // A definition renamed by an ordinary add must not come back under its old name at the next
    // load, so the old stored value has to go with the list entry.
    EXPECT_EQ(stored("Zulu"), "<no value>");
    EXPECT_NE(stored("Bravo"), "<no value>");
    // Read back from the store, equal values under two names both stay.
    add_coord_definitions_to_list(utm("Charlie", 51), messages, AddMode::FromStore);
    // In FromStore mode the equal values of Bravo are not taken as a reason to replace it, so
    // loading loses no stored definition.
    EXPECT_EQ(list_names(), (QStringList{"ALPHA", "Bravo", "Charlie"}));
    EXPECT_NE(stored("Bravo"), "<no value>");
}

TEST_F(Definitions, FailedDecodingStaysListedButUnsaved) {
    add_coord_definitions_to_list(utm("Zone zero", 0), messages);
    EXPECT_EQ(list_names(), (QStringList{"Zone zero"}));
    EXPECT_FALSE(coord_system_entry(1).valid);
    // An ordinary add saves a definition only after it decodes. The entry is still listed, so list
    // and settings differ here on purpose.
    EXPECT_EQ(stored("Zone zero"), "<no value>");
}

TEST_F(Definitions, RoomGrowsInStepsOf32) {
    for (int i = 0; i < 33; ++i) {
        CoordSystem cs;
        // Padded to two digits so that name order equals number order; without padding, grid 10
        // would sort before grid 2.
        cs.Name = QStringLiteral("grid %1").arg(i, 2, 10, QLatin1Char('0'));
        cs.false_easting = i;  // distinct values
        add_coord_definitions_to_list(cs, messages);
        if (i == 31) {
            EXPECT_EQ(coord_system_capacity, 32);
        }
    }
    EXPECT_EQ(coord_system_count, 33);
    // The 33rd entry is the first that doesn't fit. The new room is 65, which is 33 plus 32, and
    // not 64.
    EXPECT_EQ(coord_system_capacity, 65);
    EXPECT_EQ(coord_system_entry(33).Name, "grid 32");
    // Removing the first entry moves the others down by one, so an index held from before the call
    // now names the next entry.
    remove_coord_list_entry(1);
    EXPECT_EQ(coord_system_count, 32);
    EXPECT_EQ(coord_system_entry(1).Name, "grid 01");
}
