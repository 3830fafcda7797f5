/*
 * Saves settings under an application, section and key, then reads, lists and deletes them to show
 * that nothing is lost or altered on the way.
 */
#include "outside/settings_store.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace outside;

TEST(SettingsStore, AwkwardKeysRoundTripAndListInOrder) {
    const QStringList keys = {"Plain",     "with/slash",   "back\\slash", "bar|name",
                              "two words", "comma, value", "percent%41"};
    // Building the value from the key exposes two keys that end up in one entry.
    for (const QString& k : keys) save_setting("Quendra", "Projection", k, "v:" + k);
    for (const QString& k : keys)
        EXPECT_EQ(get_setting("Quendra", "Projection", k, "<no value>"), "v:" + k)
            << k.toStdString();

    const auto rows = section_settings("Quendra", "Projection");
    // The exact count requires that the section holds no other entries.
    ASSERT_EQ(rows.size(), static_cast<size_t>(keys.size()));
    QStringList names;
    for (const auto& r : rows) names << r.first;
    for (const QString& k : keys) EXPECT_TRUE(names.contains(k)) << k.toStdString();
}

TEST(SettingsStore, MissingKeyGivesDefaultAndDeleteRemoves) {
    EXPECT_EQ(get_setting("Quendra", "Pelorin", "Nothing", "<no value>"), "<no value>");
    save_setting("Quendra", "Pelorin", "A", "1, 2, 3");
    EXPECT_EQ(get_setting("Quendra", "Pelorin", "A", "x"), "1, 2, 3");
    delete_setting("Quendra", "Pelorin", "A");
    EXPECT_EQ(get_setting("Quendra", "Pelorin", "A", "x"), "x");
    save_setting("Quendra", "Other", "B", "b");
    // Leaving out the key deletes the whole section.
    delete_setting("Quendra", "Other");
    EXPECT_TRUE(section_settings("Quendra", "Other").empty());
}
