// Loading the rho+ options from the per-user settings.
#include "output/rhoplus_settings.h"

#include "output/state.h"
#include "outside/settings_store.h"
#include "test_env.h"

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");

class RhoplusSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        outside::delete_setting(kApp, kSection);
        output::reset_output_state();
    }
    void TearDown() override { outside::delete_setting(kApp, kSection); }
    void store(const char* key, const char* value) {
        outside::save_setting(kApp, kSection, QString::fromLatin1(key), QString::fromLatin1(value));
    }
};

TEST_F(RhoplusSettingsTest, NothingStoredGivesTheDefaultsAndClearsTheWindowFlags) {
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
    };
    for (const Case& c : cases) {
        outside::delete_setting(kApp, kSection);
        store(c.key, c.value);
        output::load_rhoplus_settings();
        const auto& s = output::rhoplus_settings;
        const QString key = QString::fromLatin1(c.key);
        double got = 0;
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

TEST_F(RhoplusSettingsTest, RootNameIsTakenUnchangedUnlessBlank) {
    store("RhoPlusRootName", "line 7_");
    output::load_rhoplus_settings();
    EXPECT_EQ(output::rhoplus_settings.root_name, "line 7_");
    // A blank name would give station files without a root; the default stays.
    store("RhoPlusRootName", "   ");
    output::load_rhoplus_settings();
    EXPECT_EQ(output::rhoplus_settings.root_name, "tmd");
}

}  // namespace
