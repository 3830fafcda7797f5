// The text of the preferences file: fields, reading, writing and the list
// of recent files (no window involved).
#include <gtest/gtest.h>

#include <QStringList>

#include "gui/frame/preferences.h"

using base::UserPreferences;

namespace {

// The tests start from these defaults because parse_preferences overwrites only what its lines
// name. Anything the text leaves out keeps the value set here, and many expectations below rely on
// that.
UserPreferences defaults() {
    UserPreferences p;
    base::set_default_preferences(p);
    return p;
}

// QByteArray takes the text up to its first NUL, so a test text cannot carry a NUL through this
// helper.
std::vector<QString> fields_of(const char* text) {
    return base::preference_fields(QByteArray(text));
}

// Cuts written bytes into lines. The last CR LF is removed before the split, since split would
// otherwise add an empty final entry and the counts of 49 and 14 lines would come out as 50 and
// 15. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
QStringList lines_of(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

}  // namespace

TEST(PreferenceFields, OneFieldPerLineWhateverTheLineEnds) {
    // All three line ends are mixed here. If CR LF counted as two ends, an empty field would
    // follow "a" and the size would exceed 5; the final CR LF must not add a sixth field either.
    const auto f = fields_of("a\r\nb\nc\rd, e\r\n  \"q, r\" tail\r\n");
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[1], "b");
    EXPECT_EQ(f[2], "c");
    // A comma no longer cuts a line in two.
    EXPECT_EQ(f[3], "d, e");
    // A quoted field runs to its closing quote.
    EXPECT_EQ(f[4], "q, r");
}

TEST(PreferenceFields, BytesThatAreNotUtf8AreWindows1252) {
    // The byte E9 opens a three-byte UTF-8 sequence, but the full stop after 80 cannot continue
    // it, so the bytes are not valid UTF-8. The byte 80 tells Windows-1252, where it is the euro
    // sign, from Latin-1, where it is a control character.
    const auto f = base::preference_fields(QByteArray("File 1: /d/caf\xE9\x80.mdb\r\n"));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], QString::fromUtf8("File 1: /d/caf\u00E9\u20AC.mdb"));
}

TEST(PreferencesFile, WrittenFileHasThe49DocumentedLines) {
    UserPreferences p = defaults();
    // Entries count from 1, so entry n is written to l[n + 1]. The blanks around this path are
    // dropped on writing, as l[2] shows.
    p.recent_files[1] = QStringLiteral("  /surveys/line12.mdb ");
    p.opening_picture = QStringLiteral("/pics/open.png");
    p.preferred_width = 14279.6f;
    p.preferred_height = 11940.0f;
    // The positions checked below follow from the groups. Groups 0 to 2 fill l[13] to l[27]; from
    // l[28] each group takes a switch and two limits. Group 7 thus starts at 28 + 4 * 3 = 40,
    // which puts its limits[0] at l[41], and limits[1] of group 8 lands on l[45].
    p.plot_ranges[0].limits[1] = 0.5f;
    p.plot_ranges[7].limits[0] = -2.5f;
    p.plot_ranges[8].limits[1] = 1.5e7f;
    p.plot_e_phase = 1;
    p.plot_h_phase = 2;  // only exactly 1 is "yes"

    const QStringList l = lines_of(base::format_preferences(p));
    // The count must be an ASSERT, as indexing a shorter list below would run past its end.
    ASSERT_EQ(l.size(), 49);
    EXPECT_EQ(l[0], "Pelorin user preferences");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "File 1: /surveys/line12.mdb");
    EXPECT_EQ(l[7], "File 6: ");
    EXPECT_EQ(l[8], "");
    EXPECT_EQ(l[9], "Opening picture: /pics/open.png");
    EXPECT_EQ(l[10], "");
    // Form sizes are written as whole numbers, rounded and not cut: 14279.6 becomes 14280.
    EXPECT_EQ(l[11], "Form Width : 14280");
    EXPECT_EQ(l[12], "Form Height : 11940");
    EXPECT_EQ(l[13], "Auto-scale Spectral Resistivity : no");
    EXPECT_EQ(l[14], "Min Real Resistivity :  0");
    // A limit that is not negative has a blank where the minus sign would stand, hence two blanks
    // after the colon here and one before -2.5. The zero before the point is left out, and 1.5e7
    // takes an exponent of at least two digits.
    EXPECT_EQ(l[15], "Max Real Resistivity :  .5");
    EXPECT_EQ(l[28], "Auto-scale Phase : yes");
    EXPECT_EQ(l[29], "Min Phase :  0");
    EXPECT_EQ(l[30], "Max Phase :  50");
    EXPECT_EQ(l[34], "Auto-scale E-Phase : yes");
    EXPECT_EQ(l[41], "Min E-Mag : -2.5");
    EXPECT_EQ(l[45], "Max H-Mag :  1.5E+07");
    EXPECT_EQ(l[46], "Spectral Plot : no");
    EXPECT_EQ(l[47], "Plot E-PHase : yes");
    EXPECT_EQ(l[48], "Plot H-PHase : no");
}

TEST(PreferencesFile, DefaultFileHas14LinesAndReadsAsDefaults) {
    const QByteArray bytes = base::default_preferences_file();
    const QStringList l = lines_of(bytes);
    ASSERT_EQ(l.size(), 14);
    EXPECT_EQ(l[9], "Opening picture: ");
    EXPECT_EQ(l[11], "Output Value: Mean");
    EXPECT_EQ(l[13], "Plot Skipped Records : yes");

    UserPreferences p = defaults();
    // Since p already holds the defaults, the checks after this show that reading the short file
    // moves none of them, not that its lines state them.
    ASSERT_TRUE(base::parse_preferences(base::preference_fields(bytes), p));
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(p.recent_files[n].isEmpty());
    EXPECT_TRUE(p.opening_picture.isEmpty());
    EXPECT_EQ(p.preferred_width, 0.0f);
    EXPECT_EQ(p.plot_ranges[3].auto_scale, 1);
    EXPECT_EQ(p.plot_ranges[3].limits[1], 50.0f);
}

TEST(PreferencesFile, WhatIsWrittenReadsBackTheSame) {
    UserPreferences p = defaults();
    p.recent_files[1] = QStringLiteral("/data/a,b survey.mdb");  // a comma in the path
    // These quotes stand inside the line, after "File 2: ", and not at its start, so the field
    // reader keeps them as text instead of ending the field at the closing one.
    p.recent_files[2] = QStringLiteral("/data/\"quoted\".mdb");
    p.opening_picture = QStringLiteral("/pics/x.png");
    // Whole numbers, because the writer rounds the form sizes and a fraction would not come back.
    p.preferred_width = 15000;
    p.preferred_height = 12000;
    for (int g = 0; g < base::kPlotRangeGroups; ++g) {
        // Alternating the switch sends both 0 and 1 through the file.
        p.plot_ranges[g].auto_scale = g % 2;
        // Each limit gets its own value, such as 71.25 for group 7, limit 1, so two swapped keys
        // would show. A quarter is exact in binary, which allows the comparison with == after the
        // trip through decimal text. Limits beyond limit_count are left out of the comparison too.
        for (int k = 0; k < base::plot_range_keys(g).limit_count; ++k)
            p.plot_ranges[g].limits[k] = static_cast<float>(g * 10 + k) + 0.25f;
    }
    p.spectral_plot = 1;

    // A second set of defaults, so that what matches p afterwards must have come from the text.
    UserPreferences back = defaults();
    ASSERT_TRUE(
        base::parse_preferences(base::preference_fields(base::format_preferences(p)), back));
    EXPECT_EQ(back.recent_files[1], p.recent_files[1]);
    EXPECT_EQ(back.recent_files[2], p.recent_files[2]);
    EXPECT_TRUE(back.recent_files[3].isEmpty());
    EXPECT_EQ(back.opening_picture, p.opening_picture);
    EXPECT_EQ(back.preferred_width, 15000.0f);
    EXPECT_EQ(back.preferred_height, 12000.0f);
    for (int g = 0; g < base::kPlotRangeGroups; ++g) {
        EXPECT_EQ(back.plot_ranges[g].auto_scale, p.plot_ranges[g].auto_scale) << g;
        for (int k = 0; k < base::plot_range_keys(g).limit_count; ++k)
            EXPECT_EQ(back.plot_ranges[g].limits[k], p.plot_ranges[g].limits[k]) << g << "," << k;
    }
    EXPECT_EQ(back.spectral_plot, 1);
}

TEST(PreferencesReader, KeysAndValues) {
    struct Case {
        const char* line;
        int group;       // plot-range group the line should reach, or -1
        int limit;       // limit index, or -1 for the switch
        float expected;  // the value it should get
    };
    // A line's key is found anywhere in it, case respected; the first key in
    // the documented order decides, so no phase group takes another's line.
    const Case cases[] = {
        {"Auto-scale Phase : YeS", 3, -1, 1},  // "YES" in any case
        {"Auto-scale Phase : no", 3, -1, 0},
        {"Auto-scale Phase : maybe", 3, -1, 0},  // anything else is off
        {"Auto-scale E-Phase : yes", 5, -1, 1},  // not the phase group
        {"Auto-scale H-Phase : yes", 6, -1, 1},
        {"Min E-Phase : 12.5", 5, 0, 12.5f},             // not "Min Phase"
        {"Max H-Phase :  -3E2 degrees", 6, 1, -300.0f},  // exponent, text after it
        {"Min Phase :", 3, 0, 0},                        // no number reads as 0
        {"Max Imag H-Field : .75", 2, 3, 0.75f},
        {"Min Cagniard : 1,5", 4, 0, 1.0f},  // the point is the only decimal sign
    };
    for (const Case& c : cases) {
        UserPreferences p = defaults();
        // 7 and -9 are values no case expects. Without them "Min Phase :" would pass unread,
        // because the default minimum of that group is already 0.
        p.plot_ranges[c.group].auto_scale = 7;
        p.plot_ranges[c.group].limits = {-9, -9, -9, -9};
        // The two empty lines matter: recent files are read from the third line on, and an empty
        // one there ends that list at once, so the line under test is looked up by its key.
        const QString text =
            QStringLiteral("Pelorin user preferences\r\n\r\n\r\n") + QString::fromLatin1(c.line);
        ASSERT_TRUE(base::parse_preferences(base::preference_fields(text.toUtf8()), p)) << c.line;
        const float got = c.limit < 0 ? static_cast<float>(p.plot_ranges[c.group].auto_scale)
                                      : p.plot_ranges[c.group].limits[c.limit];
        EXPECT_EQ(got, c.expected) << c.line;
        // The groups the line does not name must still equal the defaults. This is what catches an
        // E-Phase line that also reaches the plain phase group.
        for (int g = 0; g < base::kPlotRangeGroups; ++g) {
            if (g == c.group) continue;
            const UserPreferences d = defaults();
            EXPECT_EQ(p.plot_ranges[g].auto_scale, d.plot_ranges[g].auto_scale)
                << c.line << " group " << g;
            EXPECT_EQ(p.plot_ranges[g].limits, d.plot_ranges[g].limits) << c.line << " group " << g;
        }
    }
}

TEST(PreferencesReader, LowerCaseKeyMatchesNothing) {
    UserPreferences p = defaults();
    // Were case ignored, the switch would turn 0 and the width 9000. Lines without a known key are
    // skipped, and the result is still true.
    ASSERT_TRUE(base::parse_preferences(
        fields_of("Pelorin user preferences\n\n\nauto-scale phase : no\nform width : 9000\n"), p));
    EXPECT_EQ(p.plot_ranges[3].auto_scale, 1);
    EXPECT_EQ(p.preferred_width, 0.0f);
}

TEST(PreferencesReader, HeaderMustMatchExactlyAfterTrimming) {
    for (const char* bad : {"pelorin user preferences\n", "Pelorin preferences\n", "", "\n"}) {
        UserPreferences p = defaults();
        // A marker that shows a refused text leaves the preferences as they were.
        p.recent_files[1] = QStringLiteral("keep");
        EXPECT_FALSE(base::parse_preferences(fields_of(bad), p)) << bad;
        EXPECT_EQ(p.recent_files[1], "keep");
    }
    UserPreferences p = defaults();
    EXPECT_TRUE(base::parse_preferences(fields_of("  Pelorin user preferences  \r\n"), p));
}

TEST(PreferencesReader, RecentFilesStopAtTheFirstEmptyLine) {
    UserPreferences p = defaults();
    // Entries 1 and 2 are read, then the empty line ends the list, so "File 4" is not taken. The
    // key search goes on after that stop, which is how the width below is still found.
    ASSERT_TRUE(base::parse_preferences(
        fields_of(
            "Pelorin user preferences\n\nFile 1: /a.mdb\nFile 2:  /b:c.mdb \n\nFile 4: /d.mdb\n"
            "Form Width : 100\n"),
        p));
    EXPECT_EQ(p.recent_files[1], "/a.mdb");
    EXPECT_EQ(p.recent_files[2], "/b:c.mdb");  // text after the first colon
    EXPECT_TRUE(p.recent_files[3].isEmpty());
    EXPECT_TRUE(p.recent_files[4].isEmpty());  // a key-less line after the stop
    EXPECT_EQ(p.preferred_width, 100.0f);

    // An empty line 3: nothing is read as a recent file, and the "File n: "
    // lines that follow match no key.
    UserPreferences q = defaults();
    ASSERT_TRUE(base::parse_preferences(
        fields_of("Pelorin user preferences\n\n\nFile 2: /b.mdb\nFile 3: /c.mdb\n"), q));
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(q.recent_files[n].isEmpty());
}

TEST(PreferencesReader, FileEndingEarlyKeepsTheRest) {
    UserPreferences p = defaults();
    // Differs from the default of 0, so its survival shows that the reader does not reset what the
    // text leaves out. A header alone is enough for a true result.
    p.preferred_width = 5000;
    ASSERT_TRUE(base::parse_preferences(fields_of("Pelorin user preferences"), p));
    EXPECT_EQ(p.preferred_width, 5000.0f);
    ASSERT_TRUE(
        base::parse_preferences(fields_of("Pelorin user preferences\n\nFile 1: /x.mdb"), p));
    EXPECT_EQ(p.recent_files[1], "/x.mdb");
}

TEST(RecentFiles, PushMovesOrDrops) {
    UserPreferences p = defaults();
    // Fills all six places, so the next distinct path has to push one out.
    for (int n = 1; n <= 6; ++n) p.recent_files[n] = QStringLiteral("/f%1.mdb").arg(n);

    // Equal to entry 3 apart from case and blanks: moves to the top with the
    // text just passed; 1 and 2 become 2 and 3; 4 to 6 stay.
    base::push_recent_file(p, QStringLiteral(" /F3.MDB "));
    EXPECT_EQ(p.recent_files[1], " /F3.MDB ");
    EXPECT_EQ(p.recent_files[2], "/f1.mdb");
    EXPECT_EQ(p.recent_files[3], "/f2.mdb");
    EXPECT_EQ(p.recent_files[4], "/f4.mdb");
    EXPECT_EQ(p.recent_files[6], "/f6.mdb");

    // A seventh distinct path drops entry 6.
    base::push_recent_file(p, QStringLiteral("/new.mdb"));
    EXPECT_EQ(p.recent_files[1], "/new.mdb");
    EXPECT_EQ(p.recent_files[2], " /F3.MDB ");
    EXPECT_EQ(p.recent_files[6], "/f5.mdb");

    // Equal to entry 1: nothing changes.
    base::push_recent_file(p, QStringLiteral("/NEW.mdb"));
    EXPECT_EQ(p.recent_files[1], "/new.mdb");
    EXPECT_EQ(p.recent_files[2], " /F3.MDB ");
}
