/*
 * Checks the message and file prompts both scripted and as real windows. Between
 * begin_dialog_script and end_dialog_script, prompts take their answers from lists filled
 * beforehand and leave their texts behind for checking. Without a script a modal box opens, and a
 * timer callback started earlier inspects it and presses a button from within its event loop. The
 * conversion of filter pairs is tested as plain text, without a dialog.
 */
#include "outside/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "gui_test_env.h"

using namespace outside;

TEST(Dialogs, ScriptAnswersInOrderAndRecordsTexts) {
    begin_dialog_script();
    dialog_script().message_answers = {vbYes, vbNo};
    // The empty second answer plays a cancelled dialog: the save call below then empties f and
    // sets r to -1, where a chosen path gives 0.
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
    // With no answers queued the reply depends on the buttons offered: Cancel where there is one,
    // OK for a box with OK alone. Both prompts count as unexpected.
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
    // A label that already contains its pattern is left as it is; otherwise the patterns are
    // appended in brackets, with semicolons turned into spaces, so *.txt;*.dat becomes (*.txt
    // *.dat).
    for (const auto& c : cases) EXPECT_EQ(qt_filter_from_pairs(c.pairs), c.qt) << c.pairs;
}

// Unscripted boxes, as the user meets them: a message of a few lines in a
// plain message box; one naming many files in a box whose text scrolls and
// whose buttons answer as a message box's do.
TEST(Dialogs, LongMessageScrollsAndKeepsItsButtons) {
    QStringList lines;
    for (int k = 1; k <= 60; ++k) lines << QStringLiteral("file%1.edi: the file is empty").arg(k);
    const struct {
        QString text;
        int style;
        bool scrolls;
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {
        {"Data import complete", vbOKOnly, false, QMessageBox::Ok, vbOK},
        {lines.mid(0, kLongMessageLines - 1).join('\n'), vbOKOnly, false, QMessageBox::Ok, vbOK},
        {lines.join('\n'), vbOKOnly, true, QMessageBox::Ok, vbOK},
        {lines.join('\n'), vbYesNo, true, QMessageBox::No, vbNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString() + " " + std::to_string(c.style));
        bool scrolls = false, found_text = false;
        // The timer must be started before message_box, which blocks until a button is pressed.
        // The captured locals outlive the callback because it runs during that call.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            if (auto* view = w->findChild<QPlainTextEdit*>("long_message_text")) {
                // A fixed height makes the 60 lines overflow whatever size the box chose for
                // itself.
                view->resize(600, 300);
                found_text = view->toPlainText() == c.text;
                scrolls = view->verticalScrollBar()->maximum() > 0;
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                found_text = box->text() == c.text;
            }
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                auto* in_box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
                // Both button enums share their values, so one press value serves either kind of
                // box.
                const int which = in_box ? int(in_box->standardButton(b))
                                         : int(qobject_cast<QMessageBox*>(w)->standardButton(b));
                if (which == int(c.press)) b->click();
            }
        });
        EXPECT_EQ(message_box(c.text, c.style), c.answer);
        EXPECT_TRUE(found_text);
        EXPECT_EQ(scrolls, c.scrolls);
    }
}
