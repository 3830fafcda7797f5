// The Occam2D set-up entries in the per-user settings.
#include "occam/setup_settings.h"

#include <QDir>

#include "outside/settings_store.h"
#include "test_env.h"

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
// The C locale fixes the decimal point as a period, so texts such as "0.8" and "1.2" mean the same
// whatever the machine's own locale is.
const QLocale kC = QLocale::c();

// Settings outlast a single test, so the section is deleted both before and after each one. The
// defaults test and the count of stored keys both rely on starting from an empty section.
class OccamSetupSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { outside::delete_setting(kApp, kSection); }
    void TearDown() override { outside::delete_setting(kApp, kSection); }
    static void store(const char* key, const QString& value) {
        outside::save_setting(kApp, kSection, QString::fromLatin1(key), value);
    }
    static QString stored(const char* key) {
        return outside::get_setting(kApp, kSection, QString::fromLatin1(key),
                                    QStringLiteral("<none>"));
    }
};

TEST_F(OccamSetupSettingsTest, EmptyStoreGivesTheDefaultsAndTheDatabaseFolder) {
    const auto e = occam::load_occam_setup_settings(QStringLiteral("/survey/folder/"), kC);
    EXPECT_EQ(e.folder, "/survey/folder/");
    // Paired by position with the expected texts below, so a field added here needs its default at
    // the same index and a larger loop bound.
    const QString texts[] = {e.model_file,  e.data_file,          e.iterations,
                             e.target_rms,  e.res_error_floor,    e.phase_error_floor,
                             e.layer_count, e.layers_per_decade,  e.top_layer,
                             e.block_width, e.doubling_threshold, e.initial_resistivity};
    const char* expected[] = {"inmodel", "occamdat", "20", "1.2", "5", "5",
                              "24",      "8",        "20", "100", "2", "100"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(texts[i], expected[i]) << i;
    EXPECT_TRUE(e.use_standard_error);
    EXPECT_TRUE(e.use_rhoplus_error);
    EXPECT_TRUE(e.apply_static);
    EXPECT_TRUE(e.output_directory.isEmpty());
    EXPECT_TRUE(e.first_station.isEmpty() && e.last_station.isEmpty());
}

TEST_F(OccamSetupSettingsTest, StoredValuesAreTakenOnlyWhenAcceptable) {
    struct Case {
        const char* key;
        const char* value;
        const char* loaded;  // the RMS box, or "1"/"0" for the switch
    };
    // A rejected value gives the default: "0", "-3" and "abc" load as "1.2", and "2" and "x" leave
    // the switch on. An accepted text keeps its spaces, as " 2.5 " shows, while "0.4" turns the
    // switch off.
    const Case cases[] = {
        {"OccamRMS", "0.8", "0.8"},         {"OccamRMS", "0", "1.2"},
        {"OccamRMS", "-3", "1.2"},          {"OccamRMS", "abc", "1.2"},
        {"OccamRMS", " 2.5 ", " 2.5 "},     {"OccamUseRhoplusError", "0", "0"},
        {"OccamUseRhoplusError", "2", "1"}, {"OccamUseRhoplusError", "0.4", "0"},
        {"OccamUseRhoplusError", "x", "1"}, {"OccamUseRhoplusError", "1", "1"},
    };
    for (const auto& c : cases) {
        // Cases share keys, so without this a value stored by an earlier case would still be there
        // for the next.
        outside::delete_setting(kApp, kSection);
        store(c.key, QString::fromLatin1(c.value));
        const auto e = occam::load_occam_setup_settings(QStringLiteral("/db/"), kC);
        const QString got = QString::fromLatin1(c.key) == "OccamRMS"
                                ? e.target_rms
                                : (e.use_rhoplus_error ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(got, c.loaded) << c.key << " = '" << c.value << "'";
    }
}

TEST_F(OccamSetupSettingsTest, StoredFolderIsUsedOnlyWhileItExists) {
    const QString folder = testenv::temp_dir() + QStringLiteral("/runs");
    QDir().mkpath(folder);
    store("OccamDirectory", folder);
    EXPECT_EQ(occam::load_occam_setup_settings(QStringLiteral("/db/"), kC).folder, folder);
    // The key stays stored; only the folder on disk goes, so the second load must fall back to the
    // folder passed in.
    QDir(folder).removeRecursively();
    EXPECT_EQ(occam::load_occam_setup_settings(QStringLiteral("/db/"), kC).folder, "/db/");
}

TEST_F(OccamSetupSettingsTest, SavingStoresTheFifteenKeysAsTypedAndReadsBack) {
    occam::OccamRunSettings e;
    // This has to be an existing folder, or the load below would give "/db/" instead.
    e.folder = testenv::temp_dir();
    e.model_file = QStringLiteral("  inmodel ");
    e.target_rms = QStringLiteral(" 1.5");
    e.use_standard_error = false;
    // Set only to show that it is left out: it adds no sixteenth key and comes back empty.
    e.output_directory = QStringLiteral("not stored");
    QString error;
    ASSERT_TRUE(occam::save_occam_setup_settings(e, error)) << error.toStdString();
    EXPECT_EQ(stored("OccamModelFile"), "  inmodel ");
    EXPECT_EQ(stored("OccamRMS"), " 1.5");
    EXPECT_EQ(stored("OccamStandardResError"), "0");
    // Not set above, so this is the struct's own initial value being written.
    EXPECT_EQ(stored("OccamUseRhoplusError"), "1");
    EXPECT_EQ(outside::section_settings(kApp, kSection).size(), 15u);
    const auto back = occam::load_occam_setup_settings(QStringLiteral("/db/"), kC);
    EXPECT_EQ(back.folder, e.folder);
    EXPECT_EQ(back.model_file, e.model_file);
    EXPECT_EQ(back.target_rms, e.target_rms);
    EXPECT_FALSE(back.use_standard_error);
    EXPECT_TRUE(back.output_directory.isEmpty());
}

}  // namespace
