#include "outside/dialogs.h"

#include <gtest/gtest.h>

#include "gui_test_env.h"

using namespace outside;

TEST(Dialogs, ScriptAnswersInOrderAndRecordsTexts) {
    begin_dialog_script();
    dialog_script().message_answers = {vbYes, vbNo};
    dialog_script().file_answers = {"/tmp/a.mdb", ""};
    EXPECT_EQ(message_box("first?", vbYesNo), vbYes);
    EXPECT_EQ(message_box("second?", vbYesNo), vbNo);
    QString f = "start.mdb";
    int r = 5;
    open_file_dialog(f, "Database (*.mdb)|*.mdb", "Open", r);
    EXPECT_EQ(f, "/tmp/a.mdb");
    EXPECT_EQ(r, 0);
    save_file_dialog(f, "*.mdb", "Database (*.mdb)|*.mdb", "Save", r);
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(r, -1);
    EXPECT_EQ(dialog_script().messages(), (std::vector<QString>{"first?", "second?"}));
    EXPECT_TRUE(dialog_script().unexpected.empty());
    end_dialog_script();
}

TEST(Dialogs, UnexpectedPromptIsRecordedAndCancelled) {
    begin_dialog_script();
    EXPECT_EQ(message_box("Overwrite?", vbYesNoCancel), vbCancel);
    EXPECT_EQ(message_box("Done", vbOKOnly), vbOK);
    EXPECT_EQ(dialog_script().unexpected.size(), 2u);
    end_dialog_script();
}

TEST(Dialogs, FilterPairsBecomeQtFiltersNamingPatternsOnce) {
    const struct {
        const char* pairs;
        const char* qt;
    } cases[] = {
        {"Pelorin Database Files (*.mdb)|*.mdb|All files (*.*)|*.*",
         "Pelorin Database Files (*.mdb);;All files (*.*)"},
        {"Text files|*.txt;*.dat", "Text files (*.txt *.dat)"},
        {"Station files (*.sta)|*.edi", "Station files (*.sta) (*.edi)"},
    };
    for (const auto& c : cases) EXPECT_EQ(qt_filter_from_pairs(c.pairs), c.qt) << c.pairs;
}
