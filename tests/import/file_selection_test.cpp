// The choice of files: the extension box and the list that holds each name
// once.
#include "import/file_selection.h"

#include <gtest/gtest.h>

#include <map>

#include "test_env.h"

namespace {

using importer::import_file_pattern;
using importer::ListedOnce;

// The typed text is trimmed and loses a leading "*." or ".", so "res", ".res" and " res " all give
// "*.res". Letter case is kept ("EDI" gives "*.EDI"), and input with no extension left in it gives
// "*.*".
TEST(ImportFilePattern, OneExtensionHowEverItIsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"res", "*.res"}, {".res", "*.res"}, {"*.res", "*.res"}, {" res ", "*.res"},
        {"EDI", "*.EDI"}, {"", "*.*"},       {"*.", "*.*"},      {"*", "*.*"},
    };
    for (const auto& [typed, pattern] : cases)
        EXPECT_EQ(import_file_pattern(QString::fromLatin1(typed)), QString::fromLatin1(pattern))
            << typed;
}

// The list of a test: name -> folder.
struct Listed {
    std::map<QString, QString> rows;
    ListedOnce list() {
        // Both callbacks capture this Listed by address, so it must outlive the ListedOnce it
        // returns. The first answers with the folder a name is listed from, where an empty text
        // means not listed yet; the second stores the row.
        return ListedOnce(
            [this](const QString& name) {
                const auto it = rows.find(name);
                return it == rows.end() ? QString() : it->second;
            },
            [this](const base::FileListItem& item) { rows[item.text] = item.folder; });
    }
};

TEST(ListedOnce, ANameIsListedOnceAndTheOthersAreNamedInTheMessage) {
    const QString root = testenv::temp_dir() + "/once";
    for (const char* f : {"a/L1.edi", "b/L1.edi", "b/L2.edi", "L3.EDI", "notes.txt"})
        testenv::touch(root + "/" + f);
    Listed listed;
    ListedOnce list = listed.list();
    list.add_file("L2.edi", root + "/elsewhere");  // listed first from another folder
    QString pattern = import_file_pattern("edi");
    QString folder = root;
    base::search_files(pattern, folder, list);

    // The five files and the early L2.edi leave three names: notes.txt does not match, L1.edi and
    // L2.edi count once each, and L3.EDI matches "*.edi" despite its capitals.
    EXPECT_EQ(listed.rows.size(), 3u);
    EXPECT_EQ(listed.rows["L1.edi"], root + "/a");  // the first folder met keeps it
    EXPECT_EQ(listed.rows["L2.edi"], root + "/elsewhere");
    EXPECT_EQ(listed.rows["L3.EDI"], root);
    const QString message = list.left_out_message();
    EXPECT_TRUE(message.contains("L1.edi in " + root + "/b (listed from " + root + "/a)"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("L2.edi in " + root + "/b (listed from " + root + "/elsewhere)"));

    // Adding the very same files again is no news.
    ListedOnce again = listed.list();
    // The new list shares the rows already filled, so L1.edi in b clashes with a again, while
    // L3.EDI meets its own folder and stays out of the message.
    base::search_files(pattern, folder, again);
    again.add_file("L3.EDI", root);
    EXPECT_TRUE(again.left_out_message().contains("L1.edi in " + root + "/b"));
    EXPECT_FALSE(again.left_out_message().contains("L3.EDI"));
}

}  // namespace
