// The Define Projection dialog, offscreen, with the control loaded from the
// built library.
#include "gui/coordsys/form_define_projection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <memory>

#include "coordsys/definitions.h"
#include "coordsys/projection_file.h"
#include "coordsys_fixture.h"
#include "gui_test_env.h"

using namespace coordsys;
using coordsys_test::lambert;
using coordsys_test::utm;

// The tests fill the global definition list and current_coord_system first and open the form
// afterwards, since the dialog takes over both while it is being constructed. They then drive its
// buttons and menus and check three places against one another: the list in memory, the stored
// values and the combo box. Buttons are reached by index in Command_modify_projections: 0 rewrites
// the selected entry, 1 saves under a new name, 2 deletes.
class DefineProjection : public coordsys_test::CoordsysTestOn<testenv::ScriptedDialogs> {
  protected:
    // The null check is an EXPECT, so a control that failed to load is reported but the form is
    // still returned; box() would then dereference a null pointer.
    std::unique_ptr<Form_define_projection> open_form() {
        auto f = std::make_unique<Form_define_projection>();
        EXPECT_NE(f->CoordProjection, nullptr);
        return f;
    }
    // Looks the edit box up by object name among the control's children; a name that matches
    // nothing gives null.
    static QLineEdit* box(Form_define_projection& f, const char* name) {
        return f.CoordProjection->widget()->findChild<QLineEdit*>(name);
    }
    // Qt emits activated only when the user picks an item, so setCurrentIndex alone would not run
    // a handler connected to it; the signal is emitted by hand.
    static void choose_line(Form_define_projection& f, int index) {
        f.Combo_coordsys->setCurrentIndex(index);
        emit f.Combo_coordsys->activated(index);
    }
    static QStringList lines(Form_define_projection& f) {
        QStringList out;
        for (int i = 0; i < f.Combo_coordsys->count(); ++i) out << f.Combo_coordsys->itemText(i);
        return out;
    }
};

// The three blocks share one global list, so each starts from what the block before left: Alpha
// and Beta, then Alpha and BETA, then a second Alpha.
TEST_F(DefineProjection, OpensOnTheWorkingCopyOrItsStoredEntry) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    add_coord_definitions_to_list(utm("Beta", 51), messages);
    {
        current_coord_system = CoordSystem{};  // no name: shown, no line selected
        current_coord_system.scale_factor = 1;
        current_coord_system.zone_width = 6;
        auto f = open_form();
        EXPECT_EQ(lines(*f), (QStringList{"Alpha", "Beta"}));
        EXPECT_EQ(f->Combo_coordsys->currentIndex(), -1);
        EXPECT_EQ(f->shown_entry, -1);
        // The flag is already set on opening, so a dialog that goes away without an accepted Done
        // counts as cancelled.
        EXPECT_TRUE(dialog_cancelled);
    }
    {
        current_coord_system = utm("BETA", 52);  // same name, other values: replaces Beta
        auto f = open_form();
        // Names match regardless of case: the list keeps two entries, and the second takes the new
        // spelling along with zone 52.
        EXPECT_EQ(lines(*f), (QStringList{"Alpha", "BETA"}));
        EXPECT_EQ(f->shown_entry, 2);
        EXPECT_EQ(box(*f, "Text_zone_number")->text(), "52");
        EXPECT_NE(stored("BETA"), "<no value>");
    }
    {
        current_coord_system = utm("Alpha | ERM", 53);  // another ER Mapper part: a further entry
        auto f = open_form();
        // The combo box shows only the part of the name before the bar, so the two entries look
        // alike; zones 50 and 53 tell them apart.
        EXPECT_EQ(lines(*f), (QStringList{"Alpha", "Alpha", "BETA"}));
        EXPECT_EQ(f->shown_entry, 2);  // the last match
        choose_line(*f, 0);
        EXPECT_EQ(box(*f, "Text_zone_number")->text(), "50");
    }
}

TEST_F(DefineProjection, SaveCurrentRewritesTheSelectedEntry) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    add_coord_definitions_to_list(utm("Beta", 51), messages);
    current_coord_system = utm("Alpha", 50);
    auto f = open_form();
    ASSERT_EQ(f->shown_entry, 1);
    box(*f, "Text_zone_number")->setText("49");
    f->Command_modify_projections[0]->click();
    EXPECT_EQ(list_names(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(coord_system_entry(1).zone_number, 49);
    // The stored text of a UTM definition ends with its zone number, which is enough to see that
    // the new value was written.
    EXPECT_TRUE(stored("Alpha").endsWith("; 49"));

    // The values of another entry: refused with its name.
    box(*f, "Text_zone_number")->setText("51");
    // Answers are queued before the click because the handler asks while click() is still running.
    script().message_answers.push_back(outside::vbOK);
    f->Command_modify_projections[0]->click();
    EXPECT_EQ(script().messages().back(), "That projection is already defined as Beta");
    EXPECT_EQ(coord_system_entry(1).zone_number, 49);

    // Nothing selected.
    f->Combo_coordsys->setCurrentIndex(-1);
    script().message_answers.push_back(outside::vbOK);
    f->Command_modify_projections[2]->click();
    EXPECT_EQ(script().messages().back(),
              "You have to select an existing projection to perform this action");
    EXPECT_EQ(coord_system_count, 2);
}

// Entries count as the same name when the parts before the bar agree, ignoring case and outer
// spaces. " GRID | typed after the bar" therefore clashes with both "Grid | one" and "grid | two",
// and a single question covers the two.
TEST_F(DefineProjection, SaveNewAsksOnceAndAppliesAllOrNothing) {
    add_coord_definitions_to_list(utm("Grid | one", 50), messages);
    add_coord_definitions_to_list(utm("grid | two", 51), messages);
    add_coord_definitions_to_list(utm("Other", 52), messages);
    current_coord_system = utm("Other", 52);
    auto f = open_form();
    box(*f, "Text_zone_number")->setText("54");

    // No: nothing removed, nothing saved.
    script().input_answers.push_back(QStringLiteral(" GRID | typed after the bar"));
    script().message_answers.push_back(outside::vbNo);
    f->Command_modify_projections[1]->click();
    EXPECT_EQ(list_names().size(), 3);
    EXPECT_EQ(stored_count(), 3);
    EXPECT_EQ(script().messages().size(), 1u);

    // Yes: both go, the new one is saved under the typed name.
    script().input_answers.push_back(QStringLiteral("GRID"));
    script().message_answers.push_back(outside::vbYes);
    f->Command_modify_projections[1]->click();
    EXPECT_EQ(list_names(), (QStringList{"GRID", "Other"}));
    EXPECT_EQ(stored("Grid | one"), "<no value>");
    EXPECT_EQ(stored("grid | two"), "<no value>");
    EXPECT_TRUE(stored("GRID").endsWith("; 54"));
    EXPECT_EQ(script().messages().size(), 2u);  // one question each time

    // Same values as a stored one: no name asked.
    box(*f, "Text_zone_number")->setText("54");
    // Only a message answer is queued: the comparison of values comes before the name box, so no
    // input is needed.
    script().message_answers.push_back(outside::vbOK);
    f->Command_modify_projections[1]->click();
    EXPECT_EQ(script().messages().back(), "That projection is already defined as GRID");

    // A cancelled name box changes nothing.
    box(*f, "Text_zone_number")->setText("40");
    // Zone 40 matches neither GRID (54) nor Other (52); equal values would be refused before the
    // name box could be cancelled.
    script().input_answers.push_back(std::nullopt);
    f->Command_modify_projections[1]->click();
    EXPECT_EQ(list_names(), (QStringList{"GRID", "Other"}));
}

TEST_F(DefineProjection, DeleteCurrentRemovesEntryAndStoredValue) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    add_coord_definitions_to_list(utm("Beta", 51), messages);
    current_coord_system = utm("Beta", 51);
    auto f = open_form();
    f->Command_modify_projections[2]->click();
    EXPECT_EQ(list_names(), (QStringList{"Alpha"}));
    EXPECT_EQ(stored("Beta"), "<no value>");
    EXPECT_EQ(lines(*f), (QStringList{"Alpha"}));
}

TEST_F(DefineProjection, DoneRefusedStaysOpenAcceptedHandsTheDefinitionBack) {
    current_coord_system = utm("Start", 55);
    auto f = open_form();
    // isVisible() is false for a form that was not shown, so without this the check after the
    // refused Done would fail and the one after the accepted Done would prove nothing.
    f->show();
    box(*f, "Text_zone_number")->setText("0");
    script().message_answers.push_back(outside::vbOK);
    f->Command_done->click();
    EXPECT_EQ(script().messages().back(), "Zone number must be positive");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(dialog_cancelled);
    // A refused Done leaves the working copy at 55; the 0 typed in the box does not reach it.
    EXPECT_EQ(current_coord_system.zone_number, 55);

    box(*f, "Text_zone_number")->setText("56");
    f->Command_done->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(dialog_cancelled);
    EXPECT_EQ(current_coord_system.zone_number, 56);
    EXPECT_TRUE(current_coord_system.valid);
    EXPECT_TRUE(stored("Start").endsWith("; 56"));
}

TEST_F(DefineProjection, CancelPutsTheWorkingCopyBackAfterClearingTheList) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    current_coord_system = lambert("Working");
    auto f = open_form();
    // Opening has already added the unlisted working copy: Alpha plus Working makes two.
    EXPECT_EQ(stored_count(), 2);
    script().message_answers.push_back(outside::vbYes);
    f->menu_clear_list->trigger();
    EXPECT_EQ(coord_system_count, 0);
    EXPECT_EQ(stored_count(), 0);
    EXPECT_EQ(f->Combo_coordsys->count(), 0);
    f->menu_clear_list->trigger();  // empty: asks nothing
    f->Command_cancel->click();
    EXPECT_TRUE(dialog_cancelled);
    // Cancel restores the working copy only; Alpha, cleared from the list, stays gone.
    EXPECT_EQ(list_names(), (QStringList{"Working"}));
    EXPECT_NE(stored("Working"), "<no value>");
}

TEST_F(DefineProjection, SaveAndReadDefinitionFiles) {
    add_coord_definitions_to_list(utm("Alpha", 50), messages);
    // The comma in the name checks that it survives the trip through a comma-separated file.
    add_coord_definitions_to_list(lambert("Comma, name"), messages);
    current_coord_system = utm("Alpha", 50);
    auto f = open_form();
    const QString path = testenv::temp_dir() + "/dialog_projection.csv";
    // With no file left from an earlier run, the first save has nothing to overwrite and needs no
    // message answer.
    QFile::remove(path);
    script().file_answers.push_back(path);
    f->menu_save->trigger();
    ASSERT_TRUE(QFile::exists(path));
    // Again: it asks before overwriting; No keeps the file.
    QFile(path).resize(0);
    script().file_answers.push_back(path);
    script().message_answers.push_back(outside::vbNo);
    f->menu_save->trigger();
    // The file was cut to zero bytes beforehand, so its size shows whether a save wrote to it:
    // still 0 after No, above 0 after Yes.
    EXPECT_EQ(QFile(path).size(), 0);
    script().file_answers.push_back(path);
    script().message_answers.push_back(outside::vbYes);
    f->menu_save->trigger();
    EXPECT_GT(QFile(path).size(), 0);

    script().message_answers.push_back(outside::vbYes);
    f->menu_clear_list->trigger();
    script().file_answers.push_back(path);
    f->menu_read->trigger();
    EXPECT_EQ(lines(*f), (QStringList{"Alpha", "Comma, name"}));
    EXPECT_EQ(f->shown_entry, 1);
}

TEST_F(DefineProjection, EveryCaptionAndListEntryShowsWhole) {
    auto f = open_form();
    // Stops the test here, since without the control its captions would go unmeasured and the loop
    // could still pass.
    ASSERT_NE(f->CoordProjection, nullptr);
    const QRect window = f->rect();
    for (QWidget* w : f->findChildren<QWidget*>()) {
        // The form is not shown, so isVisible() would be false throughout; isVisibleTo asks
        // whether the widget would appear if the form did.
        if (!w->isVisibleTo(f.get()) || w == f->Combo_coordsys) continue;
        const QString name = w->objectName();
        const QFontMetrics fm = w->fontMetrics();
        // The position is mapped to the form's coordinates because widgets inside the control have
        // positions relative to their own parent.
        EXPECT_TRUE(window.contains(QRect(w->mapTo(f.get(), QPoint(0, 0)), w->size())))
            << name.toStdString();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_GE(l->width(), fm.horizontalAdvance(l->text())) << l->text().toStdString();
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The extra 8 pixels leave room for the button's frame beside the text.
            EXPECT_GE(b->width(), fm.horizontalAdvance(b->text()) + 8) << b->text().toStdString();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(c);
            // Measures the text field alone, as the style lays it out, because the arrow takes
            // part of the combo box's width.
            const int room =
                c->style()
                    ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c)
                    .width();
            // Goes through all entries, not just the current one, so that a long one further down
            // the list is caught too.
            for (int i = 0; i < c->count(); ++i)
                EXPECT_GE(room, fm.horizontalAdvance(c->itemText(i)))
                    << name.toStdString() << ": " << c->itemText(i).toStdString();
        }
    }
}
