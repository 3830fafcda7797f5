// The file search shown in the import dialog's list widget.
#include "gui/frame/file_list_widget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "base/file_search.h"
#include "test_env.h"

namespace {

TEST(FileListWidget, SearchAddsEachNameOnceWithItsFolderAndTag) {
    const QString root = testenv::temp_dir() + "/tree";
    for (const char* f : {"a.res", "b.RES", "notes.txt", "sub1/a.res", "sub1/c.res",
                          "sub1/deeper/d.res", "sub2/e.res", ".hidden/h.res"})
        testenv::touch(root + "/" + f);
    QString pattern = "*.res";
    QString folder = root;

    // The list already holds one name.
    QTreeWidget tree;
    tree.setColumnCount(2);
    // This entry makes the search skip sub1/c.res, although its folder differs: only the name
    // counts.
    new QTreeWidgetItem(&tree, QStringList{"c.res", "/elsewhere"});
    frame::TreeWidgetFileList widget_list(&tree);
    base::search_files(pattern, folder, widget_list);
    // One old entry and five new names: h.res, d.res, a.res, e.res and b.RES, whose ending matches
    // in spite of its case. Subfolders come before a folder's own files, so a.res is kept from
    // sub1 and the one in the root is dropped.
    ASSERT_EQ(tree.topLevelItemCount(), 6);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "h.res");
    EXPECT_EQ(tree.topLevelItem(3)->text(1), root + "/sub1");
    EXPECT_EQ(tree.topLevelItem(3)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(tree.topLevelItem(5)->text(0), "b.RES");
}

}  // namespace
