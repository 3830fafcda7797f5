// Loading the rho+ options from the per-user settings.
#include "output/rhoplus_settings.h"

#include <QFile>

#include "base/state.h"
#include "output/state.h"
#include "outside/settings_store.h"
#include "test_env.h"

namespace {

// The save test reads back this same application and section after save_rhoplus_settings, so these
// two names must be the place the code under test uses; otherwise the loads would see none of the
// stored values.
const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");

// Gives every test an empty settings section and freshly reset output state, since the loader
// works on globals that outlive a single test. The section is deleted again afterwards so that
// stored values don't leak into later tests.
class RhoplusSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        outside::delete_setting(kApp, kSection);
        output::reset_output_state();
    }
    void TearDown() override { outside::delete_setting(kApp, kSection); }
    // Writes the raw text straight to the store, bypassing save_rhoplus_settings, so a test can
    // plant values the loader has to refuse.
    void store(const char* key, const char* value) {
        outside::save_setting(kApp, kSection, QString::fromLatin1(key), QString::fromLatin1(value));
    }
};

TEST_F(RhoplusSettingsTest, NothingStoredGivesTheDefaultsAndClearsTheWindowFlags) {
    // These three start at values other than the expected ones, so the checks pass only if the
    // load itself writes them: surface must go from 0 to 1 and both flags from -1 to 0.
    output::rhoplus_settings.surface = 0;
    output::rhoplus_window_open = -1;
    output::rhoplus_inversion_running = -1;
    output::load_rhoplus_settings();
    const auto& s = output::rhoplus_settings;
    EXPECT_EQ(s.root_name, "tmd");
    EXPECT_EQ(s.surface, 1);
    EXPECT_EQ(s.resistivity_error_floor, 4.0f);
    EXPECT_EQ(s.phase_error_floor, 2.0f);
    EXPECT_EQ(s.resistivity_scale, 1.0f);
    EXPECT_EQ(s.exclude_data, 1);
    EXPECT_EQ(s.apply_static, 1);
    EXPECT_EQ(s.exclude_negative_phase, 1);
    EXPECT_EQ(output::rhoplus_window_open, 0);
    EXPECT_EQ(output::rhoplus_inversion_running, 0);
}

TEST_F(RhoplusSettingsTest, StoredValuesAreTakenWhenTheyPassTheirTest) {
    struct Case {
        const char* key;
        const char* value;
        // For a refused value this is the field's default, such as 4 for a resistivity floor of
        // "-3".
        double expected;  // the field after loading
    };
    // Switches: numeric, 0 to 1, rounded halves to even. Floors and scale:
    // numeric and above 0. Anything else leaves the default.
    const Case cases[] = {
        {"RhoPlusSurface", "0", 0},
        {"RhoPlusSurface", "2", 1},
        {"RhoPlusSurface", "-1", 1},
        {"RhoPlusSurface", "abc", 1},
        {"RhoPlusSurface", "0.5", 0},
        {"RhoPlusSurface", " 0.6 ", 1},
        {"RhoPlusExcludeData", "0", 0},
        {"RhoPlusApplyStatic", "1e0", 1},
        {"RhoPlusExcludeNegativePhase", "0", 0},
        {"RhoPlusResFloor", "0", 4},
        {"RhoPlusResFloor", "7.5", 7.5},
        {"RhoPlusResFloor", "-3", 4},
        {"RhoPlusResFloor", "5%", 4},
        {"RhoPlusphaseFloor", "2.3", 2.3},
        {"RhoPlusPhaseFloor", "9", 2},  // key case matters
        {"RhoPlusResScale", "1.5000", 1.5},
        {"RhoPlusResScale", "", 1},
        {"RhoPlusResScale", "1e-50", 1},   // 0 in single precision
        {"RhoPlusphaseFloor", "1e50", 2},  // infinite in single precision
    };
    for (const Case& c : cases) {
        // Only the store is emptied between rows; the settings struct keeps the previous row's
        // result. The load must therefore restore defaults itself: after "0" has set surface to 0,
        // the row with "2" still expects 1.
        outside::delete_setting(kApp, kSection);
        store(c.key, c.value);
        output::load_rhoplus_settings();
        const auto& s = output::rhoplus_settings;
        const QString key = QString::fromLatin1(c.key);
        double got = 0;
        // Picks the field the key belongs to. The phase floor is matched without regard to case so
        // that the misspelt "RhoPlusPhaseFloor" row also looks at phase_error_floor and finds it
        // still 2, not 9.
        if (key == "RhoPlusSurface")
            got = s.surface;
        else if (key == "RhoPlusExcludeData")
            got = s.exclude_data;
        else if (key == "RhoPlusApplyStatic")
            got = s.apply_static;
        else if (key == "RhoPlusExcludeNegativePhase")
            got = s.exclude_negative_phase;
        else if (key == "RhoPlusResFloor")
            got = s.resistivity_error_floor;
        else if (key.compare("RhoPlusphaseFloor", Qt::CaseInsensitive) == 0)
            got = s.phase_error_floor;
        else if (key == "RhoPlusResScale")
            got = s.resistivity_scale;
        // Single precision: within one part in 1e6 of the stored decimal.
        EXPECT_NEAR(got, c.expected, 1e-6 * std::max(1.0, c.expected)) << c.key << "=" << c.value;
    }
}

TEST_F(RhoplusSettingsTest, StoredRootNameIsTakenTrimmedOrIgnoredWithANote) {
    // The note is detected through the log file's existence, so logging has to be on and point at
    // a file of this test's own.
    base::debug_level = 1;
    base::debug_log_path = testenv::temp_dir() + QStringLiteral("/rhoplus_debug.log");
    QFile::remove(base::debug_log_path);
    struct Case {
        const char* stored;
        const char* root;  // after loading
        bool noted;
    } const cases[] = {
        {"  L7-north_a.1 ", "L7-north_a.1", false},
        {"line 7", "tmd", true},
        {"../up", "tmd", true},
        {"a\\b", "tmd", true},
        {"t\u00e9", "tmd", true},
        {"   ", "tmd", true},
    };
    for (const Case& c : cases) {
        // Without this, the log left by one refused name would make every later case look noted.
        // The setting needs no deletion, because each case overwrites the same key.
        QFile::remove(base::debug_log_path);
        store("RhoPlusRootName", c.stored);
        output::load_rhoplus_settings();
        EXPECT_EQ(output::rhoplus_settings.root_name, c.root) << c.stored;
        EXPECT_EQ(QFile::exists(base::debug_log_path), c.noted) << c.stored;
    }
    // The fixture resets settings and output state but does not touch these base globals itself,
    // so the test puts them back.
    base::debug_level = 0;
    base::debug_log_path.clear();
}

TEST_F(RhoplusSettingsTest, SavedSettingsReadBackExactlyUnderTheirKeys) {
    // Every field except apply_static differs from its default, so a value that was not saved or
    // not read back shows up as a mismatch.
    output::RhoplusSettings s;
    s.root_name = QStringLiteral("L7-north");
    s.surface = 0;
    s.resistivity_error_floor =
        0.04f;  // "0.0" would have stored 0.0: the default at the next start
    s.phase_error_floor = 2.26f;
    s.resistivity_scale = 1.5f;
    s.exclude_data = 0;
    s.apply_static = 1;
    s.exclude_negative_phase = 0;
    QString error;
    ASSERT_TRUE(output::save_rhoplus_settings(s, error)) << error.toStdString();

    // The comparison covers order and count too: an extra key fails it, and "RhoPlusphaseFloor"
    // comes last because capitals sort before small letters.
    const std::vector<std::pair<QString, QString>> expected = {
        {"RhoPlusApplyStatic", "1"},
        {"RhoPlusExcludeData", "0"},
        {"RhoPlusExcludeNegativePhase", "0"},
        {"RhoPlusResFloor", "0.04"},
        {"RhoPlusResScale", "1.5"},
        {"RhoPlusRootName", "L7-north"},
        {"RhoPlusSurface", "0"},
        {"RhoPlusphaseFloor", "2.26"},
    };
    EXPECT_EQ(outside::section_settings(kApp, kSection), expected);

    output::load_rhoplus_settings();
    const auto& r = output::rhoplus_settings;
    EXPECT_EQ(r.root_name, s.root_name);
    EXPECT_EQ(r.surface, s.surface);
    // The floats are compared without a tolerance: the stored decimal text must convert back to
    // the identical single-precision value.
    EXPECT_EQ(r.resistivity_error_floor, s.resistivity_error_floor);
    EXPECT_EQ(r.phase_error_floor, s.phase_error_floor);
    EXPECT_EQ(r.resistivity_scale, s.resistivity_scale);
    EXPECT_EQ(r.exclude_data, s.exclude_data);
    EXPECT_EQ(r.apply_static, s.apply_static);
    EXPECT_EQ(r.exclude_negative_phase, s.exclude_negative_phase);
}

TEST_F(RhoplusSettingsTest, ASettingsStoreThatCannotBeWrittenIsReported) {
    // The store's folder would have to be made inside a plain file.
    const QString blocker = testenv::temp_dir() + QStringLiteral("/not_a_folder");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString path = blocker + QStringLiteral("/settings.ini");
    // From here to the end of the test only EXPECT checks are used, so a failure can't skip the
    // call that ends the redirection. TearDown goes through the same store.
    outside::set_settings_file(path);
    QString error;
    EXPECT_FALSE(output::save_rhoplus_settings(output::RhoplusSettings{}, error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    outside::set_settings_file(QString());
}

}  // namespace
