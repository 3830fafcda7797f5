// The control Projection, loaded from the built library QNDProjection the
// way the program loads it, and driven only through its interface and the
// widgets of its form.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "coordsys/definitions.h"
#include "gui/coordsys/projection_loader.h"
#include "gui_test_env.h"
#include "qnd_projection/projection_interface.h"

using qnd::CoordSystem;

namespace {

// A host form with the control on it.
struct Host {
    // The form owns the control's widget through Qt's parent link, so control is a plain pointer
    // that nothing here deletes, and it must not be used after form is gone.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    qnd::ProjectionControl* control = nullptr;

    Host() {
        QString error;
        control = coordsys::create_projection_control(form.get(), error);
        EXPECT_NE(control, nullptr) << error.toStdString();
    }
    template <class T>
    T* find(const char* name) const {
        // findChild searches the whole widget tree for an object with this exact name that can
        // also be cast to T. A frame can therefore be fetched as a plain QWidget, while a right
        // name with a wrong type gives null.
        T* w = control->widget()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* box(const char* name) const { return find<QLineEdit>(name); }
    QString text(const char* name) const { return box(name)->text(); }
    // As a user's choice in a list.
    void choose(const char* combo, int index) const {
        // QComboBox emits activated only when a user picks an entry, not from setCurrentIndex, so
        // the signal is emitted by hand. It also fires when the index is the one already current,
        // as a user's repeated choice would.
        QComboBox* c = find<QComboBox>(combo);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // Gives 0 when the control takes the record and -1 when it refuses it. A nonzero ierr forbids
    // editing, which hides the edit and reset buttons.
    int write(const CoordSystem& cs, int ierr = 0) const {
        return control->setCoordinateSystem(QVariant::fromValue(cs), ierr);
    }
    // Fills out only when the control returns 0, so after a failed read the caller's record is as
    // it was. The type is checked first because value<CoordSystem>() on a variant of an unrelated
    // type would quietly give a default record.
    int read(CoordSystem& out) const {
        QVariant v;
        const int r = control->CoordinateSystem(v);
        if (r == 0) {
            EXPECT_EQ(v.metaType(), QMetaType::fromType<CoordSystem>());
            out = v.value<CoordSystem>();
        }
        return r;
    }
};

// A valid southern grid definition with a two-part name. Origin_Longitude is the central meridian
// of zone 1, not of zone 55: with zones 6 degrees wide, zone 55 is centred on -177 + 54 * 6 = 147.
CoordSystem utm55() {
    CoordSystem cs;
    cs.Name = QStringLiteral("GDA94 zone 55 | MGA55");
    cs.projection = qnd::kUniversalTransverseMercator;
    cs.datum = 12;
    cs.hemisphere = 2;
    cs.Origin_Longitude = -177.0;
    cs.Origin_Latitude = 0;
    cs.scale_factor = 0.9996;
    cs.false_easting = 500000;
    cs.false_northing = 10000000;
    cs.zone_number = 55;
    cs.zone_width = 6;
    return cs;
}

// A valid conic whose parallels are distinct and not mirrored about the equator. The refusal cases
// below can then spoil one box and get the message for that box alone.
CoordSystem lambert() {
    CoordSystem cs;
    cs.Name = QStringLiteral("Lambert test");
    cs.projection = qnd::kLambertConformal;
    cs.datum = 20;
    cs.hemisphere = 2;
    cs.Origin_Longitude = 134.0;
    cs.Origin_Latitude = -32.0;
    cs.Standard_parallel_1 = -28.0;
    cs.Standard_parallel_2 = -36.0;
    cs.scale_factor = 1.0;
    cs.false_easting = 1000000;
    cs.false_northing = 2000000;
    cs.zone_width = 6;
    return cs;
}

// Derived parameters do not count as values here: the Local Grid test expects equality although
// derived_parameters[0] goes in as 1 and comes back as 0. Tests that care about them, or about
// valid, check them separately.
bool same_values(const CoordSystem& a, const CoordSystem& b) {
    return a.Name == b.Name && coordsys::compare_coordinate_system_values(a, b);
}

QString library_path() { return coordsys::projection_library_path(); }

}  // namespace

// The base class answers message boxes from a scripted queue and records their texts, so a refusal
// does not wait for a user. The name does not clash with qnd::ProjectionControl because only
// CoordSystem is brought in from qnd.
class ProjectionControl : public testenv::ScriptedDialogs {};

// Two checks are needed: the NEEDED entries show what the library links, but a shared library can
// also be built with unresolved symbols that no entry accounts for, and those appear only in the
// list from nm.
TEST(ProjectionLibrary, LinksNothingOfTheProgram) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), library_path()});
    // GTEST_SKIP leaves the whole test, so a machine without readelf does not run the nm half
    // either.
    if (!readelf.waitForFinished() || readelf.exitCode() != 0) GTEST_SKIP() << "no readelf";
    const QString dyn = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    int needed = 0;
    for (const QString& line : dyn.split('\n')) {
        if (!line.contains(QLatin1String("(NEEDED)"))) continue;
        ++needed;
        // Takes the text between the brackets: "Shared library: [libQt6Core.so.6]" gives
        // "libQt6Core.so.6]" after the first section and "libQt6Core.so.6" after the second.
        const QString lib = line.section('[', 1).section(']', 0, 0);
        const bool allowed =
            lib.startsWith(QLatin1String("libQt6")) || lib.startsWith(QLatin1String("libstdc++")) ||
            lib.startsWith(QLatin1String("libm.")) || lib.startsWith(QLatin1String("libgcc_s")) ||
            lib.startsWith(QLatin1String("libc.")) || lib.startsWith(QLatin1String("ld-linux"));
        EXPECT_TRUE(allowed) << lib.toStdString();
    }
    // Without this, output in which no line matched would pass the loop above with nothing
    // checked.
    EXPECT_GT(needed, 0);

    QProcess nm;
    // The -C option demangles the names, so a namespace can be searched for as plain text. A match
    // anywhere counts, including a program type that appears only as a parameter of an undefined
    // function.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("-C"),
                                    QStringLiteral("--undefined-only"), library_path()});
    if (!nm.waitForFinished() || nm.exitCode() != 0) GTEST_SKIP() << "no nm";
    const QString undefined = QString::fromLocal8Bit(nm.readAllStandardOutput());
    for (const char* ns :
         {"outside::", "frame::", "survey_db::", "coordsys::", "reduction::", "displays::",
          "importer::", "main_window::", "output::", "occam::", "CRDPRM"})
        EXPECT_FALSE(undefined.contains(QLatin1String(ns))) << ns;
}

TEST(ProjectionLibrary, LoadsByClassIdentifierAndReportsWhatIsWrong) {
    QWidget form;
    QString error;
    qnd::ProjectionControl* control = coordsys::create_projection_control(&form, error);
    ASSERT_NE(control, nullptr) << error.toStdString();
    EXPECT_EQ(control->widget()->parent(), &form);

    // A file that is no plugin, and one that is a library of another kind.
    const QString missing = testenv::temp_dir() + "/none.so";
    // A library has already been loaded successfully above, so the loader has to look at this
    // variable on every call for the new path to take effect.
    qputenv("PELORIN_PROJECTION_LIBRARY", missing.toLocal8Bit());
    EXPECT_EQ(coordsys::create_projection_control(&form, error), nullptr);
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    // This file exists and is a real library, so the failure comes later than for the missing
    // file. Only the presence of a message is required, not its wording.
    qputenv("PELORIN_PROJECTION_LIBRARY",
            (QCoreApplication::applicationDirPath() + "/" PELORIN_NUMLIB_NAME).toLocal8Bit());
    EXPECT_EQ(coordsys::create_projection_control(&form, error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // Later tests in the same process load the control too and would fail with the variable still
    // set. The checks since it was set are EXPECTs, which do not return early, so this line is
    // reached.
    qunsetenv("PELORIN_PROJECTION_LIBRARY");
}

TEST_F(ProjectionControl, LocalGridPassesThroughUnchanged) {
    Host h;
    CoordSystem cs;
    cs.Name = QStringLiteral("Site grid | ERM local");
    cs.datum = 20;
    cs.hemisphere = 1;
    // This has more digits than degrees, minutes and seconds with two decimals can hold. Taken
    // back from a text such as 147 7 24.44 it would become about 147.1234556, so an unedited field
    // has to come from the held record.
    cs.Origin_Longitude = 147.123456789;
    cs.Origin_Latitude = -35.308055555555555;
    cs.Standard_parallel_1 = 12.3456789;
    cs.scale_factor = 0.99962;
    cs.false_easting = 500000.4;
    cs.false_northing = 1234.5678;
    cs.zone_number = 7;
    cs.zone_width = 6.5;
    // The slots hold 1 to 20, none zero and no two alike, so a cleared or shifted slot shows in
    // the comparison below.
    for (int i = 0; i < 20; ++i) cs.derived_parameters[i] = i + 1;
    ASSERT_EQ(h.write(cs), 0);
    EXPECT_EQ(h.text("Text_scale_factor"), "0.99962");
    EXPECT_EQ(h.text("Text_false_east"), "500000.4");
    EXPECT_EQ(h.text("Text_ERMapper_Name"), " ERM local");

    CoordSystem back;
    ASSERT_EQ(h.read(back), 0);
    EXPECT_TRUE(same_values(back, cs));
    EXPECT_EQ(back.derived_parameters[0], 0.0);  // Local Grid: nothing derived
    for (int i = 1; i < 20; ++i) EXPECT_EQ(back.derived_parameters[i], i + 1.0);
    EXPECT_FALSE(back.valid);  // a Local Grid converts nothing
}

TEST_F(ProjectionControl, GridDefinitionIsDerivedAndValid) {
    Host h;
    CoordSystem cs = utm55();
    // A factor other than the grid default 0.9996 shows up both a default put in its place and
    // rounding to four decimals.
    cs.scale_factor = 0.99962;
    ASSERT_EQ(h.write(cs), 0);
    CoordSystem back;
    ASSERT_EQ(h.read(back), 0) << h.control->error_string().toStdString();
    EXPECT_TRUE(same_values(back, cs));
    EXPECT_GT(back.derived_parameters[0], 0.0);
    EXPECT_TRUE(back.valid);
}

TEST_F(ProjectionControl, MissingNumericalLibraryFailsTheReadAndKeepsTheCaller) {
    Host h;
    ASSERT_EQ(h.write(utm55()), 0);
    // 54 is a valid zone, so the read passes the checks of the boxes and gets as far as the
    // numerical library. Its failure there gives -2, distinct from the -1 of a refused value.
    h.box("Text_zone_number")->setText("54");
    qputenv("QNDPROJECTION_NUMLIB", (testenv::temp_dir() + "/missing.so").toLocal8Bit());
    // A string in the variant makes any overwriting visible, since a successful read would replace
    // even its type.
    QVariant v = QStringLiteral("untouched");
    EXPECT_EQ(h.control->CoordinateSystem(v), -2);
    qunsetenv("QNDPROJECTION_NUMLIB");
    EXPECT_EQ(v.toString(), "untouched");
    EXPECT_TRUE(h.control->error_string().contains("QND_Intel_Win32"));
}

TEST_F(ProjectionControl, WriteRefusesWhatItCannotShow) {
    Host h;
    ASSERT_EQ(h.write(utm55()), 0);
    // A variant of the wrong type and a projection code the control does not know are refused with
    // the same -1.
    EXPECT_EQ(h.control->setCoordinateSystem(QVariant(42), 0), -1);
    CoordSystem bad = utm55();
    bad.projection = 7;
    EXPECT_EQ(h.write(bad), -1);
    EXPECT_FALSE(h.control->error_string().isEmpty());
    EXPECT_EQ(h.text("Text_zone_number"), "55");  // still the definition it held
}

TEST_F(ProjectionControl, ShowingCorrectsCodesAndSplitsTheName) {
    Host h;
    struct Case {
        QString name;
        QString erm;
        QString back;
    };
    // The name is split at the bar and the spaces around it are kept, so "A | B" shows " B" and
    // joins up again unchanged. With nothing after the bar, the read drops the bar as well:
    // "Ends|" comes back as "Ends".
    const Case names[] = {
        {"A | B", " B", "A | B"},
        {"Plain", "", "Plain"},
        {"Ends|", "", "Ends"},
    };
    for (const Case& c : names) {
        CoordSystem cs;
        cs.Name = c.name;
        cs.scale_factor = 1;
        cs.zone_width = 6;
        ASSERT_EQ(h.write(cs), 0);
        EXPECT_EQ(h.text("Text_ERMapper_Name"), c.erm);
        CoordSystem back;
        ASSERT_EQ(h.read(back), 0);
        EXPECT_EQ(back.Name, c.back);
    }

    CoordSystem cs;
    cs.scale_factor = 1;
    cs.zone_width = 6;
    // A hemisphere code outside 1 and 2 is shown as southern and read back as 2. The ellipsoid
    // list is not ordered by code: datum 21 stands at position 7.
    cs.hemisphere = 3;
    cs.datum = 21;
    cs.Name = "Plain";
    ASSERT_EQ(h.write(cs), 0);
    EXPECT_EQ(h.find<QComboBox>("Combo_hemisphere")->currentText(), "Southern Hemisphere");
    EXPECT_EQ(h.find<QComboBox>("Combo_spheroid")->currentIndex(), 7);
    EXPECT_EQ(h.find<QComboBox>("Combo_spheroid")->currentText(), "Everest 1830 (1967 Adjustment)");
    // The name had no bar, so the read has to put one in between the two parts.
    h.box("Text_ERMapper_Name")->setText("New");
    CoordSystem back;
    ASSERT_EQ(h.read(back), 0);
    EXPECT_EQ(back.hemisphere, 2);
    EXPECT_EQ(back.Name, "Plain|New");

    // An ellipsoid code no entry carries is kept, not replaced by another.
    cs.datum = 24;
    ASSERT_EQ(h.write(cs), 0);
    ASSERT_EQ(h.read(back), 0);
    EXPECT_EQ(back.datum, 24);
}

TEST_F(ProjectionControl, EditedValuesReadBack) {
    Host h;
    ASSERT_EQ(h.write(lambert()), 0);
    h.box("Text_false_east")->setText("123.25");
    h.box("Text_scale_factor")->setText(" 0.99962 ");
    // The sign applies to the whole angle: -(120 + 30 / 60) = -120.5, not -120 + 0.5 = -119.5.
    h.box("Text_longitude_origin")->setText("-120 30 0");
    h.box("Text_zone_width")->setText("3 0 0.00");
    // Both halves are needed to pin the rounding: 2.5 must give 2, where rounding up would give 3,
    // and 3.5 must give 4, where cutting off would give 3.
    h.box("Text_zone_number")->setText("2.5");
    CoordSystem back;
    ASSERT_EQ(h.read(back), 0) << h.control->error_string().toStdString();
    EXPECT_EQ(back.false_easting, 123.25);
    EXPECT_EQ(back.scale_factor, 0.99962);
    EXPECT_EQ(back.Origin_Longitude, -120.5);
    EXPECT_EQ(back.zone_width, 3.0);
    EXPECT_EQ(back.zone_number, 2);  // a half to the even neighbour
    EXPECT_EQ(back.Standard_parallel_1, -28.0);
    h.box("Text_zone_number")->setText("3.5");
    ASSERT_EQ(h.read(back), 0);
    EXPECT_EQ(back.zone_number, 4);
}

TEST_F(ProjectionControl, RefusalsComeInOrderAndKeepTheCallersRecord) {
    struct Case {
        CoordSystem start;
        const char* box;
        const char* text;
        const char* message;
    };
    // The angles sit close to their limits. 89 0 1 is one second past the 89 degrees allowed, and
    // -28 3 0 is -28.05, too near the other parallel at -28 to count as distinct. 28 0 0 mirrors
    // -28. A default record is a Local Grid, so false easting and scale factor are checked there
    // too. The zone width message repeats the text as typed, then its value with one decimal.
    const Case cases[] = {
        {utm55(), "Text_zone_number", "abc", "Zone number must be numeric"},
        {utm55(), "Text_zone_number", "0", "Zone number must be positive"},
        {lambert(), "Text_standard_parallel_1", "89 0 1", "Standard parallel 1 is invalid"},
        {lambert(), "Text_standard_parallel_2", "-90", "Standard parallel 2 is invalid"},
        {lambert(), "Text_standard_parallel_2", "-28 3 0",
         "The standard parallels must be distinct"},
        {lambert(), "Text_standard_parallel_2", "28 0 0",
         "The standard parallels must not lie symmetrically about the equator"},
        {lambert(), "Text_longitude_origin", "360 0 1", "Longitude origin is invalid"},
        {lambert(), "Text_latitude_origin", "89 30", "Latitude origin is invalid"},
        {CoordSystem{}, "Text_false_east", "east", "The false easting must be numeric"},
        {lambert(), "Text_false_north", "1,5", "The false north must be numeric"},
        {utm55(), "Text_scale_factor", "x", "The scale factor must be numeric"},
        {CoordSystem{}, "Text_scale_factor", "0.0000", "The scale factor must be positive"},
        {utm55(), "Text_zone_width", "95", "The zone width is invalid: 95 95.0"},
        {utm55(), "Text_zone_width", "0 0 0.00", "The zone width is invalid: 0 0 0.00 0.0"},
        {utm55(), "Text_longitude_origin", "far east", "Longitude origin is invalid"},
    };
    // A new form for each case keeps one case's bad text out of the next, while the script and its
    // recorded messages run on through all of them.
    for (const Case& c : cases) {
        Host h;
        ASSERT_EQ(h.write(c.start), 0);
        h.box(c.box)->setText(QString::fromLatin1(c.text));
        script().message_answers.push_back(outside::vbOK);
        QVariant v = QStringLiteral("untouched");
        EXPECT_EQ(h.control->CoordinateSystem(v), -1) << c.message;
        EXPECT_EQ(v.toString(), "untouched");
        // Must stop the test if it fails, because back() on an empty list is undefined.
        ASSERT_FALSE(script().messages().empty());
        EXPECT_EQ(script().messages().back(), QString::fromLatin1(c.message));
        EXPECT_EQ(h.text(c.box), QString::fromLatin1(c.text));  // kept for correcting
    }
    // One message per case in total, so no refusal reports twice and neither loading nor writing
    // shows a box.
    EXPECT_EQ(script().messages().size(), std::size(cases));
}

TEST_F(ProjectionControl, BoundaryValuesPass) {
    struct Case {
        CoordSystem start;
        const char* box;
        const char* text;
    };
    // These are the accepted neighbours of refused values: 89 0 0 against 89 0 1, 360 against 360
    // 0 1, and parallels half a degree apart against 0.05 degrees.
    const Case cases[] = {
        {lambert(), "Text_standard_parallel_1", "89 0 0"},
        {lambert(), "Text_longitude_origin", "360"},
        {lambert(), "Text_zone_number", "letters"},  // not checked for a conic
        {lambert(), "Text_standard_parallel_2", "-28 30 0"},
        {utm55(), "Text_zone_width", "89"},
    };
    for (const Case& c : cases) {
        Host h;
        ASSERT_EQ(h.write(c.start), 0);
        h.box(c.box)->setText(QString::fromLatin1(c.text));
        CoordSystem back;
        EXPECT_EQ(h.read(back), 0) << c.text;
    }
    Host h;  // EPSG: 3857 needs no zone width
    // Nothing was written to this form, so a choice from the list alone has to leave it in a state
    // that can be read.
    h.choose("Combo_projection", qnd::kEpsg3857);
    CoordSystem back;
    EXPECT_EQ(h.read(back), 0) << h.control->error_string().toStdString();
}

TEST_F(ProjectionControl, ChoosingAProjectionFillsItsDefaults) {
    struct Case {
        int projection;
        int hemisphere_before;  // list position
        QStringList texts;      // zone, lon, lat, sp1, sp2, east, north, scale, width
        int hemisphere_after;
    };
    const QString z = "000 0 0.00";
    // Projection 1 takes its false northing from the hemisphere: 10000000 at list position 1 and 0
    // at position 0. Projection 2 moves the hemisphere to position 0 whatever it was, and
    // projection 6 leaves it alone.
    const Case cases[] = {
        {1, 1, {"0", "-177 0 0.00", z, z, z, "500000", "10000000", "0.9996", "6 0 0.00"}, 1},
        {1, 0, {"0", "-177 0 0.00", z, z, z, "500000", "0", "0.9996", "6 0 0.00"}, 0},
        {2, 1, {"0", "-177 0 0.00", z, z, z, "500000", "0", "0.9996", "6 0 0.00"}, 0},
        {6, 1, {"0", "0 0 0.00", z, z, z, "0", "0", "1.000", "0 0 0.00"}, 1},
    };
    const char* boxes[] = {
        "Text_zone_number",         "Text_longitude_origin",    "Text_latitude_origin",
        "Text_standard_parallel_1", "Text_standard_parallel_2", "Text_false_east",
        "Text_false_north",         "Text_scale_factor",        "Text_zone_width"};
    for (const Case& c : cases) {
        Host h;
        // The conic's 1000000 and 2000000 differ from every default expected here, so a box that
        // was not filled would be noticed.
        ASSERT_EQ(h.write(lambert()), 0);
        // The hemisphere has to be chosen first, because the defaults for projection 1 are worked
        // out from it at the moment the projection is chosen.
        h.choose("Combo_hemisphere", c.hemisphere_before);
        h.choose("Combo_projection", c.projection);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(h.text(boxes[i]), c.texts[i]) << c.projection << boxes[i];
        EXPECT_EQ(h.find<QComboBox>("Combo_hemisphere")->currentIndex(), c.hemisphere_after);
    }

    // A conic after a grid keeps origin, parallels and zone.
    Host h;
    ASSERT_EQ(h.write(utm55()), 0);
    // utm55() sets no parallels, so a value is typed in to show that the change of projection
    // keeps it.
    h.box("Text_standard_parallel_1")->setText("-30 0 0");
    h.choose("Combo_projection", qnd::kLambertConformal);
    EXPECT_EQ(h.text("Text_false_east"), "0");
    EXPECT_EQ(h.text("Text_false_north"), "0");
    EXPECT_EQ(h.text("Text_scale_factor"), "0.9996");
    EXPECT_EQ(h.text("Text_zone_width"), "6 0 0.00");
    EXPECT_EQ(h.text("Text_standard_parallel_1"), "-30 0 0");
    EXPECT_EQ(h.text("Text_zone_number"), "55");
    EXPECT_EQ(h.text("Text_longitude_origin"), "-177 0 0.00");
}

TEST_F(ProjectionControl, HemisphereSetsTheGridFalseNorthingOnly) {
    Host h;
    ASSERT_EQ(h.write(utm55()), 0);
    // List positions are one less than the stored codes: position 0 is northern, code 1, and
    // position 1 is southern, code 2.
    h.choose("Combo_hemisphere", 0);
    EXPECT_EQ(h.text("Text_false_north"), "0");
    h.choose("Combo_hemisphere", 1);
    EXPECT_EQ(h.text("Text_false_north"), "10000000");
    ASSERT_EQ(h.write(lambert()), 0);
    h.choose("Combo_hemisphere", 0);
    EXPECT_EQ(h.text("Text_false_north"), "2000000");
}

TEST_F(ProjectionControl, EditingStateAndLocalGridCover) {
    Host h;
    // The form is never shown, so isVisible() would be false for every widget. The checks below
    // use isHidden(), which tells whether the widget itself has been hidden.
    auto* frame = h.find<QWidget>("Frame_enable_editing");
    auto* edit = h.find<QPushButton>("Command_edit_parameters");
    auto* reset = h.find<QPushButton>("Command_reset");
    auto* cover = h.find<QWidget>("Frame_projection_display");
    // Before the host writes, editing is off and the buttons hidden.
    EXPECT_TRUE(edit->isHidden());
    EXPECT_TRUE(reset->isHidden());

    ASSERT_EQ(h.write(utm55()), 0);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(edit->isHidden());
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_TRUE(cover->isHidden());

    edit->click();  // unlocked
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(edit->isHidden());
    EXPECT_FALSE(reset->isEnabled());
    // setText emits textChanged but not textEdited, so the reset button has to follow the former
    // for this to enable it.
    h.box("Text_false_east")->setText("400000");  // changed
    EXPECT_TRUE(reset->isEnabled());
    // click() does nothing on a disabled button, so this step depends on the edit above having
    // enabled it.
    reset->click();  // back to the held definition, locked
    EXPECT_EQ(h.text("Text_false_east"), "500000");
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(reset->isEnabled());

    edit->click();
    h.choose("Combo_projection", qnd::kAlbersEqualArea);  // locks again
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(edit->isHidden());

    // Taken after the Albers choice has filled its own defaults, so the comparison below shows
    // only what choosing the Local Grid does.
    const QString north = h.text("Text_false_north");
    h.choose("Combo_projection", qnd::kLocalGrid);
    EXPECT_FALSE(cover->isHidden());
    EXPECT_EQ(h.text("Text_false_north"), north);  // no defaults for a Local Grid
    h.choose("Combo_projection", qnd::kLambertConformal);
    EXPECT_TRUE(cover->isHidden());

    ASSERT_EQ(h.write(utm55(), 1), 0);  // editing forbidden
    EXPECT_TRUE(edit->isHidden());
    EXPECT_TRUE(reset->isHidden());
}

TEST_F(ProjectionControl, SpinButtonStepsWithinZeroTo999) {
    Host h;
    ASSERT_EQ(h.write(utm55()), 0);
    auto* zone = h.box("Text_zone_number");
    // The form is still locked after the write, and click() has no effect on a disabled button, so
    // the steps below also need the spin buttons to work while editing is off.
    auto* up = h.find<QToolButton>("Spin1_up");
    auto* down = h.find<QToolButton>("Spin1_down");
    struct Case {
        const char* before;
        bool press_up;
        const char* after;
    };
    // Each press moves by one and stops at the ends: 1 goes down to 0 and stays there, 998 goes up
    // to 999 and stays there. Text that is no number is left as it is, not replaced by 0.
    const Case cases[] = {{"1", false, "0"},    {"0", false, "0"},    {"998", true, "999"},
                          {"999", true, "999"}, {"abc", true, "abc"}, {"abc", false, "abc"}};
    for (const Case& c : cases) {
        zone->setText(c.before);
        (c.press_up ? up : down)->click();
        EXPECT_EQ(zone->text(), c.after) << c.before;
    }
}
