// Fresh coordinate-system state and an empty "Projection" settings section
// for every test; the messages the routines return are collected in
// `messages`. The window tests put it over their scripted dialogs.
#pragma once

#include <QString>

#include "coordsys/definition_store.h"
#include "coordsys/state.h"
#include "outside/settings_store.h"
#include "test_env.h"

namespace coordsys_test {

using coordsys::CoordSystem;

// Wraps another fixture instead of standing alone: Base, which must derive from ::testing::Test,
// is set up first and torn down last, so the coordinate-system state is cleared while Base's own
// set-up is in force.
template <class Base>
class CoordsysTestOn : public Base {
  protected:
    QStringList messages;
    void SetUp() override {
        Base::SetUp();
        coordsys::reset_coordsys_state();
        // The section is deleted here as well as in TearDown, so settings left by a run that ended
        // early do not reach this test.
        outside::delete_setting(coordsys::kSettingsApp, coordsys::kSettingsSection);
    }
    void TearDown() override {
        coordsys::reset_coordsys_state();
        outside::delete_setting(coordsys::kSettingsApp, coordsys::kSettingsSection);
        Base::TearDown();
    }
    // The "<no value>" default lets a test tell a setting that is missing from one stored as an
    // empty string.
    static QString stored(const QString& name) {
        return outside::get_setting(coordsys::kSettingsApp, coordsys::kSettingsSection, name,
                                    QStringLiteral("<no value>"));
    }
    static void store(const QString& name, const QString& value) {
        outside::save_setting(coordsys::kSettingsApp, coordsys::kSettingsSection, name, value);
    }
    static int stored_count() {
        return static_cast<int>(
            outside::section_settings(coordsys::kSettingsApp, coordsys::kSettingsSection).size());
    }
    static QStringList list_names() {
        QStringList names;
        // Entries are numbered from 1, so the loop includes coord_system_count itself.
        for (int i = 1; i <= coordsys::coord_system_count; ++i)
            names << coordsys::coord_system_entry(i).Name;
        return names;
    }
};

using CoordsysTest = CoordsysTestOn<::testing::Test>;

// The origin longitude is fixed at -177, the central meridian of UTM zone 1, whichever zone is
// passed. With the default zone 55 the meridian by the UTM rule would be -177 + 6 x 54 = 147, so
// zone_number alone carries the zone.
inline CoordSystem utm(const QString& name, int zone = 55) {
    CoordSystem cs;
    cs.Name = name;
    cs.projection = qnd::kUniversalTransverseMercator;
    cs.datum = 12;
    cs.hemisphere = 2;
    cs.Origin_Longitude = -177;
    cs.scale_factor = 0.9996;
    cs.false_easting = 500000;
    cs.false_northing = 10000000;
    cs.zone_number = zone;
    cs.zone_width = 6;
    return cs;
}

// The origin latitude -32 lies midway between the default parallels -28 and -36. It is not
// recalculated when a test passes other parallels.
inline CoordSystem lambert(const QString& name, double sp1 = -28, double sp2 = -36) {
    CoordSystem cs;
    cs.Name = name;
    cs.projection = qnd::kLambertConformal;
    cs.datum = 20;
    cs.hemisphere = 2;
    cs.Origin_Longitude = 134;
    cs.Origin_Latitude = -32;
    cs.Standard_parallel_1 = sp1;
    cs.Standard_parallel_2 = sp2;
    cs.scale_factor = 1;
    cs.false_easting = 1000000;
    cs.false_northing = 2000000;
    cs.zone_width = 6;
    return cs;
}

}  // namespace coordsys_test
