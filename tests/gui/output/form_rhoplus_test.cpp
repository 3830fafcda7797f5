// The rho+ options dialog: what it shows, which edits it takes, what Done
// stores, and how the main window's Edit menu opens it.
#include "gui/output/form_rhoplus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "gui/frame/form_main.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui_test_env.h"
#include "output/rhoplus_settings.h"
#include "output/rhoplus_station_file.h"
#include "output/state.h"
#include "outside/settings_store.h"

namespace {

// The fixture deletes this section of the settings store before and after each test, so a test
// that finds it empty knows that Done has stored nothing.
const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");

// The values are picked to expose mistakes. 0.04 and 2.26 change if rounded to one decimal,
// surface 0 is the first list entry, and apply_static differs from the two flags beside it.
output::RhoplusSettings sample_settings() {
    output::RhoplusSettings s;
    s.root_name = QStringLiteral("L7-north");
    s.surface = 0;
    s.resistivity_error_floor = 0.04f;
    s.phase_error_floor = 2.26f;
    s.resistivity_scale = 1.5f;
    s.exclude_data = 0;
    s.apply_static = 1;
    s.exclude_negative_phase = 0;
    return s;
}

// Floats are compared exactly, because the options must survive showing, storing and loading
// without rounding. A field added to RhoplusSettings has to be added here too, or a difference in
// it goes unnoticed.
bool same(const output::RhoplusSettings& a, const output::RhoplusSettings& b) {
    return a.root_name == b.root_name && a.surface == b.surface &&
           a.resistivity_error_floor == b.resistivity_error_floor &&
           a.phase_error_floor == b.phase_error_floor &&
           a.resistivity_scale == b.resistivity_scale && a.exclude_data == b.exclude_data &&
           a.apply_static == b.apply_static && a.exclude_negative_phase == b.exclude_negative_phase;
}

// What a user's typing or pasting does to a box: its text changes and the
// box says it was edited.
void type_into(QLineEdit* box, const QString& text) {
    box->setText(text);
    // QLineEdit sends textEdited only for a user's edits, not for setText, so the signal is sent
    // by hand. Without it, code that listens for edits would not run.
    emit box->textEdited(text);
}

// The options live in the global output::rhoplus_settings and in the settings store, so both are
// put back to a known start before each test. Otherwise one test's edits would become the next
// one's defaults.
class FormRhoplus : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        // Keeps the default locale of the process, which one test switches to German. TearDown
        // restores it even when that test stops early.
        locale_ = QLocale();
        outside::delete_setting(kApp, kSection);
        output::reset_output_state();
    }
    void TearDown() override {
        outside::delete_setting(kApp, kSection);
        QLocale::setDefault(locale_);
        ScriptedDialogs::TearDown();
    }
    QLocale locale_;
};

TEST_F(FormRhoplus, ShowsTheOptionsInFullAndLeavesThemAsTheyWere) {
    output::rhoplus_settings = sample_settings();
    // The boxes are filled when the dialog is constructed, so a test sets the options before this
    // line. The dialog need not be shown for its widgets to be read.
    output::Form_rhoplus f;
    EXPECT_EQ(f.windowTitle(), "Rhoplus 1D Inversion options");
    EXPECT_EQ(f.Text_rhoplus_root_name->text(), "L7-north");
    EXPECT_EQ(f.Combo_rhoplus_surface->currentText(), "Conducting");
    EXPECT_EQ(f.Combo_rhoplus_surface->count(), 2);
    EXPECT_EQ(f.Combo_rhoplus_surface->itemText(1), "Insulating");
    // Unrounded: "0.0" would have shown 0.0 and 2.3.
    EXPECT_EQ(f.Text_rhoplus_res_error_floor->text(), "0.04");
    EXPECT_EQ(f.Text_rhoplus_phase_error_floor->text(), "2.26");
    EXPECT_EQ(f.Text_rhoplus_resistivity_scale->text(), "1.5");
    EXPECT_EQ(f.Text_rhoplus_resistivity_scale->toolTip(),
              "Enter a value to multiply resistivities when inverting data");
    EXPECT_FALSE(f.Check_rhoplus_exclude_data->isChecked());
    EXPECT_TRUE(f.Check_rhoplus_apply_static->isChecked());
    EXPECT_FALSE(f.Check_rhoplus_exclude_negative_phase->isChecked());
    // Filling the boxes must not count as editing them: opening the dialog leaves every option
    // exactly as it was.
    EXPECT_TRUE(same(output::rhoplus_settings, sample_settings()));
}

TEST_F(FormRhoplus, EditsTakeOnlyAcceptableTexts) {
    output::Form_rhoplus f;
    // The field is a pointer to member, so one loop can check whichever option the box belongs to.
    // The row order matters, since a refused text is expected to leave the value set by an earlier
    // row.
    struct Case {
        QLineEdit* box;
        const char* typed;
        float output::RhoplusSettings::*field;
        float expected;  // the field afterwards; the previous case's value stays on refusal
    };
    using S = output::RhoplusSettings;
    // Zero, negative and unreadable texts are refused. So are numbers a float cannot hold: 1e-50
    // is above 0 but becomes 0 as a float, and 1e50 is beyond the largest float, about 3.4e38, so
    // the scale stays at its reset value of 1. Blanks around a number are accepted: " 0.04 " gives
    // 0.04.
    const Case numbers[] = {
        {f.Text_rhoplus_res_error_floor, "3.5", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, "", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, "abc", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, "0", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, "-1", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, "1e-50", &S::resistivity_error_floor, 3.5f},
        {f.Text_rhoplus_res_error_floor, " 0.04 ", &S::resistivity_error_floor, 0.04f},
        {f.Text_rhoplus_phase_error_floor, "2.26", &S::phase_error_floor, 2.26f},
        {f.Text_rhoplus_phase_error_floor, "2.2.6", &S::phase_error_floor, 2.26f},
        {f.Text_rhoplus_resistivity_scale, "1e50", &S::resistivity_scale, 1.0f},
        {f.Text_rhoplus_resistivity_scale, "0.25", &S::resistivity_scale, 0.25f},
    };
    for (const Case& c : numbers) {
        type_into(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(output::rhoplus_settings.*c.field, c.expected)
            << c.box->objectName().toStdString() << " <- \"" << c.typed << "\"";
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.typed));  // the box keeps the text
    }

    // These rows also build on each other. " north-1 " is stored without its blanks, then the
    // empty text, the inner blank and the slash each leave "north-1" in place. "L7_b.2" replaces
    // it, and the accented letter is refused in turn.
    const std::pair<const char*, const char*> roots[] = {
        {" north-1 ", "north-1"}, {"", "north-1"},      {"a b", "north-1"},
        {"x/y", "north-1"},       {"L7_b.2", "L7_b.2"}, {"t\u00e9", "L7_b.2"},
    };
    for (const auto& [typed, expected] : roots) {
        // The accented letter in the last row is held as UTF-8, so fromLatin1, as used for the
        // numbers, would turn it into two other characters.
        type_into(f.Text_rhoplus_root_name, QString::fromUtf8(typed));
        EXPECT_EQ(output::rhoplus_settings.root_name, expected) << typed;
    }

    f.Combo_rhoplus_surface->setCurrentIndex(0);
    // QComboBox sends activated only when a user picks an entry, not on setCurrentIndex, so the
    // pick is completed by hand.
    emit f.Combo_rhoplus_surface->activated(0);
    EXPECT_EQ(output::rhoplus_settings.surface, 0);
    // click() toggles a box as a user would. The three options start at 1 after the reset, so one
    // click on each is expected to bring them to 0.
    f.Check_rhoplus_exclude_data->click();
    f.Check_rhoplus_apply_static->click();
    f.Check_rhoplus_exclude_negative_phase->click();
    EXPECT_EQ(output::rhoplus_settings.exclude_data, 0);
    EXPECT_EQ(output::rhoplus_settings.apply_static, 0);
    EXPECT_EQ(output::rhoplus_settings.exclude_negative_phase, 0);
    // Nothing is stored before Done.
    EXPECT_TRUE(outside::section_settings(kApp, kSection).empty());
}

TEST_F(FormRhoplus, TypedNumbersFollowTheUsersNumberFormat) {
    // Set before the dialog is constructed, because the boxes are filled then: 2.26 has to appear
    // as "2,26".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    output::rhoplus_settings.phase_error_floor = 2.26f;
    output::Form_rhoplus f;
    EXPECT_EQ(f.Text_rhoplus_phase_error_floor->text(), "2,26");
    type_into(f.Text_rhoplus_res_error_floor, QStringLiteral("0,5"));
    EXPECT_EQ(output::rhoplus_settings.resistivity_error_floor, 0.5f);
    // The store keeps its point whatever the user's format.
    f.Command_done->click();
    EXPECT_EQ(outside::get_setting(kApp, kSection, "RhoPlusResFloor", {}), "0.5");
    EXPECT_EQ(outside::get_setting(kApp, kSection, "RhoPlusphaseFloor", {}), "2.26");
}

TEST_F(FormRhoplus, DoneRefusesABoxWhoseTextWasNotTaken) {
    // The two root name rows get different messages: "a b" holds a forbidden character, while a
    // text of blanks alone counts as no name. The box is a pointer to member because each row
    // makes its own dialog.
    struct Case {
        QLineEdit* output::Form_rhoplus::*box;
        const char* typed;
        const char* message;
    } const cases[] = {
        {&output::Form_rhoplus::Text_rhoplus_root_name, "a b",
         "The root name may hold only letters, digits, \"_\", \"-\" and \".\""},
        {&output::Form_rhoplus::Text_rhoplus_root_name, "  ",
         "Enter a root name for the station files"},
        {&output::Form_rhoplus::Text_rhoplus_res_error_floor, "abc",
         "The resistivity error floor must be a number greater than 0"},
        {&output::Form_rhoplus::Text_rhoplus_phase_error_floor, "0",
         "The phase error floor must be a number greater than 0"},
        {&output::Form_rhoplus::Text_rhoplus_resistivity_scale, "-2",
         "The resistivity scale value must be a number greater than 0"},
    };
    for (const Case& c : cases) {
        // A new dialog refills its boxes from the options, so the refused text of the previous row
        // is gone and only this row's box can cause the message.
        output::Form_rhoplus f;
        f.show();
        type_into(f.*c.box, QString::fromLatin1(c.typed));
        // The answer is queued before the click, because the message box opens and is answered
        // while click() is still running.
        script().message_answers.push_back(outside::vbOK);
        f.Command_done->click();
        ASSERT_EQ(script().messages().size(), 1u) << c.typed;
        EXPECT_EQ(script().messages().back(), c.message);
        EXPECT_TRUE(f.isVisible()) << c.typed;
        // A dialog that was not closed still has the result 0, but so does a rejected one. The
        // visibility check above tells the two apart.
        EXPECT_EQ(f.result(), 0) << c.typed;
        EXPECT_TRUE(outside::section_settings(kApp, kSection).empty()) << c.typed;
        // Empties the record of prompts, so that the next row can again expect exactly one
        // message.
        script().shown.clear();
    }
}

TEST_F(FormRhoplus, DoneStoresWhatTheBoxesShow) {
    output::Form_rhoplus f;
    // Shown first, so that being invisible after Done means the dialog closed.
    f.show();
    type_into(f.Text_rhoplus_root_name, QStringLiteral(" north "));
    f.Combo_rhoplus_surface->setCurrentIndex(0);
    emit f.Combo_rhoplus_surface->activated(0);
    type_into(f.Text_rhoplus_res_error_floor, QStringLiteral("0.04"));
    type_into(f.Text_rhoplus_resistivity_scale, QStringLiteral("1.5"));
    f.Check_rhoplus_exclude_negative_phase->click();
    f.Command_done->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // Eight entries are expected although only five options were touched, so Done stores the
    // unedited ones as well, such as the phase floor "2". The keys are in character code order,
    // which puts "RhoPlusSurface" before "RhoPlusphaseFloor" because capitals come before small
    // letters.
    const std::vector<std::pair<QString, QString>> stored = {
        {"RhoPlusApplyStatic", "1"},
        {"RhoPlusExcludeData", "1"},
        {"RhoPlusExcludeNegativePhase", "0"},
        {"RhoPlusResFloor", "0.04"},
        {"RhoPlusResScale", "1.5"},
        {"RhoPlusRootName", "north"},
        {"RhoPlusSurface", "0"},
        {"RhoPlusphaseFloor", "2"},
    };
    EXPECT_EQ(outside::section_settings(kApp, kSection), stored);

    // The next start reads them back as they were, and a station file then
    // says "surface con".
    const output::RhoplusSettings in_memory = output::rhoplus_settings;
    // Wipes the options in memory after a copy was taken, so the values compared below can only
    // have come from the store.
    output::reset_output_state();
    output::load_rhoplus_settings();
    EXPECT_TRUE(same(output::rhoplus_settings, in_memory));
    EXPECT_TRUE(output::rhoplus_station_file_text("north_1", output::rhoplus_settings.surface, {})
                    .contains("\r\nsurface con\r\n"));
}

TEST_F(FormRhoplus, ASettingsStoreThatCannotBeWrittenIsReported) {
    // A plain file stands where the settings path needs a folder, so nothing can be created
    // beneath it. Unlike a read-only folder, this also fails for a user whom permissions do not
    // stop.
    const QString blocker = testenv::temp_dir() + QStringLiteral("/blocker");
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    outside::set_settings_file(blocker + QStringLiteral("/settings.ini"));
    output::Form_rhoplus f;
    f.show();
    type_into(f.Text_rhoplus_phase_error_floor, QStringLiteral("3"));
    script().message_answers.push_back(outside::vbOK);
    f.Command_done->click();
    // Called before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // skip it, while TearDown still uses the store.
    outside::set_settings_file(QString());
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith(
        "The rho+ options hold until the program ends but could not be stored: "));
    EXPECT_TRUE(script().messages()[0].contains(blocker));
    // The edit holds for the rest of the run.
    EXPECT_EQ(output::rhoplus_settings.phase_error_floor, 3.0f);
}

TEST_F(FormRhoplus, TheEditMenuOpensItModally) {
    // Also leaves a picture of the dialog, as the menu opens it, in the
    // build folder: screenshots/form_rhoplus-<platform>.png ("offscreen"
    // under ctest, "xcb" when run under xvfb-run with QT_QPA_PLATFORM=xcb).
    output::rhoplus_settings = sample_settings();
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    form.show();
    QString title;
    QImage picture;
    // Queued before the menu is triggered, because trigger() does not return while the modal
    // dialog is open. The timer fires inside the dialog's own event loop, and the captured locals
    // are still alive then.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            picture = d->grab().toImage();
            // Closes the dialog so that trigger() can return; without it the test would hang.
            d->reject();
        }
    });
    form.menu_rhoplus_options->trigger();
    // If no dialog opened, the title is still empty and the picture null, so both checks fail.
    EXPECT_EQ(title, "Rhoplus 1D Inversion options");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(
        testenv::screenshot_file("form_rhoplus-" + QGuiApplication::platformName() + ".png")));
}

}  // namespace
