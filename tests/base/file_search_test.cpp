/*
 * Checks wildcard matching of file names, the search through a folder and its subfolders, and the
 * reading of one section of stored settings. The search tests make small trees in the temporary
 * folder and hand over pattern and folder as variables, because search_files rewrites both to
 * their normal form. It adds to the list it is given, so one list can serve several searches. The
 * settings test writes its own entries to the store and deletes them at the end.
 */
#include "base/file_search.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "outside/settings_store.h"
#include "test_env.h"

namespace {

TEST(FileSearch, PatternsMatchAsOnWindows) {
    // Case does not count, and the pattern must cover the whole name, so "*.res" refuses "a.res1".
    // "*.*" takes even a name without a dot, such as "Makefile".
    struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"A.RES", "*.res", true},      {"a.res1", "*.res", false},     {"a.res.1", "*.res.*", true},
        {"Makefile", "*.*", true},     {"x.edi", "?.edi", true},       {"xy.edi", "?.edi", false},
        {"L100.edi", "L*0.EDI", true}, {"L101.edi", "L*0.edi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::file_name_matches(c.name, c.pattern), c.match)
            << c.name << " " << c.pattern;
}

TEST(FileSearch, SubfoldersFirstAndEachNameOnce) {
    const QString root = testenv::temp_dir() + "/tree";
    for (const char* f : {"a.res", "b.RES", "notes.txt", "sub1/a.res", "sub1/c.res",
                          "sub1/deeper/d.res", "sub2/e.res", ".hidden/h.res"})
        testenv::touch(root + "/" + f);
    // A link back up the tree is not followed.
    ASSERT_TRUE(QFile::link(root, root + "/sub2/loop"));

    base::FileItemList list;
    // The blanks round the pattern and both slashes after the folder must be gone after the call.
    QString pattern = " *.res ";
    QString folder = root + "//";
    base::search_files(pattern, folder, list);
    EXPECT_EQ(pattern, "*.res");
    EXPECT_EQ(folder, root);

    // Files come in the order of the walk, a folder's subfolders before its own files, and hidden
    // folders are searched too. The tag counts from 1 within each folder and counts only files
    // that are listed: the top folder's a.res is passed over as a repeat, so b.RES gets 1, not 2.
    struct {
        const char* text;
        int tag;
        QString folder;
    } expected[] = {
        {"h.res", 1, root + "/.hidden"},
        {"d.res", 1, root + "/sub1/deeper"},
        {"a.res", 1, root + "/sub1"},
        {"c.res", 2, root + "/sub1"},
        {"e.res", 1, root + "/sub2"},
        {"b.RES", 1, root},  // a.res of the top folder is already listed
    };
    // A wrong size must end the test here, since the loop indexes `expected` by the list's length.
    ASSERT_EQ(list.items.size(), std::size(expected));
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        EXPECT_EQ(list.items[i].text, expected[i].text) << i;
        EXPECT_EQ(list.items[i].tag, expected[i].tag) << i;
        EXPECT_EQ(list.items[i].folder, expected[i].folder) << i;
    }

    // Searching again adds nothing that is already there.
    base::search_files(pattern, folder, list);
    EXPECT_EQ(list.items.size(), std::size(expected));
}

TEST(FileSearch, PatternAndFolderAreNormalised) {
    const QString root = testenv::temp_dir() + "/norm";
    testenv::touch(root + "/x.avg");
    testenv::touch(root + "/README");
    // A pattern with no star before its extension, or with nothing after the dot, becomes "*.*"
    // and finds both files, README included. "*.avg." becomes "*.avg.*", which x.avg does not
    // match as nothing follows its extension.
    struct {
        const char* in;
        const char* out;
        std::size_t found;
    } cases[] = {
        {"res", "*.*", 2},     {"*.", "*.*", 2},         {".res", "*.*", 2},
        {"*.avg", "*.avg", 1}, {"*.avg.", "*.avg.*", 0},
    };
    for (const auto& c : cases) {
        base::FileItemList list;
        QString pattern = c.in;
        QString folder = root + "/";
        base::search_files(pattern, folder, list);
        EXPECT_EQ(pattern, c.out) << c.in;
        EXPECT_EQ(list.items.size(), c.found) << c.in;
    }
    // A folder that does not exist gives nothing and no failure.
    base::FileItemList list;
    QString pattern = "*.avg";
    // A backslash at the end is removed like a slash.
    QString folder = root + "/missing\\";
    base::search_files(pattern, folder, list);
    EXPECT_EQ(folder, root + "/missing");
    EXPECT_TRUE(list.items.empty());
}

TEST(GetAllSettings, ReadsOneWholeSection) {
    // A row put in beforehand shows that a section that is not found leaves `rows` as it was,
    // while the successful read below replaces it.
    std::vector<std::array<QString, 2>> rows{{"keep", "me"}};
    EXPECT_EQ(base::get_all_settings("Quendra\\NoSuchSection", rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "keep");

    outside::save_setting("Quendra", "Projection", "AMG Zone 55|AMG55", "1,1,2");
    // Slashes and backslashes in a key must come back unchanged and not be taken for levels of the
    // section.
    outside::save_setting("Quendra", "Projection", "a/b\\c", "x");
    // The value is read only as far as its zero character, so "junk" is lost.
    outside::save_setting("Quendra", "Projection", "cut", QStringLiteral("v") + QChar(0) + "junk");
    outside::save_setting("Quendra", "Pelorin", "other", "not this section");
    EXPECT_EQ(base::get_all_settings("Quendra\\Projection", rows), 3);
    ASSERT_EQ(rows.size(), 3u);
    // The rows are looked up by key, so the test does not depend on the order in which the store
    // gives them.
    std::map<QString, QString> got;
    for (const auto& r : rows) got[r[0]] = r[1];
    EXPECT_EQ(got["AMG Zone 55|AMG55"], "1,1,2");
    EXPECT_EQ(got["a/b\\c"], "x");
    EXPECT_EQ(got["cut"], "v");
    EXPECT_EQ(base::get_all_settings("no separator", rows), 0);
    // The first call deletes the whole section, the second a single key.
    outside::delete_setting("Quendra", "Projection");
    outside::delete_setting("Quendra", "Pelorin", "other");
}

}  // namespace
