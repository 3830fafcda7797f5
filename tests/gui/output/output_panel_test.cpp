// The output panel from the main window's Output menu, offscreen: its lists
// and checks, the Zonge and rho+ files it writes, the message that closes a
// complete output only, and a read-only folder that fails and keeps nothing.
#include "gui/output/output_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/frame/form_main.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/state.h"
#include "gui/main_window/survey_state.h"
#include "gui/output/state.h"
#include "gui_test_env.h"
#include "output/state.h"
#include "output_fixture.h"
#include "outside/dir_list_box.h"
#include "read_only_folder.h"
#include "reduction/state.h"
#include "survey_db/state.h"

namespace {

using testenv::file_bytes;
using testenv::folder_entries;

const QString kCompleted = QStringLiteral("Data output completed");

// Each test drives a real main window over an opened survey. The panel's choices, the survey and
// the busy flag are globals outside the window, so they are reset around every test as well as the
// window being rebuilt.
class OutputPanel : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        main_window::reset_main_window_state();
        output::reset_output_state();
        output::reset_output_panel_state();
        // The survey is opened before any menu is triggered, because the panel takes its line and
        // dipole lists from it and does not open without one.
        survey_ = output_test::open_output_survey(QStringLiteral("panel.mdb"));
        form_ = std::make_unique<frame::Form_main>();
        main_window::connect_form_main_handlers(*form_);
        main_window::show_database_menus(true);
        // The data type the main window shows.
        form_->Combo_data_type->addItems({QStringLiteral("ExHy"), QStringLiteral("EyHx")});
        form_->Combo_data_type->setCurrentIndex(0);
        form_->resize(1100, 800);
        form_->show();
    }
    void TearDown() override {
        // The window is destroyed first, while the survey and reduction state its handlers work on
        // is still in place.
        form_.reset();
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
        main_window::reset_main_window_state();
        ScriptedDialogs::TearDown();
    }
    // Opens the panel for `kind` (0 Rhoplus, 1 Zonge) and makes the choices.
    void choose(int kind, const QString& line, int reference_type, const QString& dipole,
                const QString& folder) {
        // Opening the panel comes before the choices, because it leaves the line, data type and
        // dipole lists with nothing selected and would undo choices made earlier.
        form_->menu_output_data[kind]->trigger();
        form_->Combo_output_linelist->setCurrentText(line);
        form_->Combo_output_datatype->setCurrentIndex(reference_type);
        form_->Combo_output_dipole->setCurrentText(dipole);
        form_->DirList->setPath(folder);
    }
    // "Output Data" with `ok_boxes` message boxes to be answered OK (after
    // any answers queued before), and the message boxes it showed.
    QStringList output_data(int ok_boxes = 1) {
        // Answers are used in the order they were queued. A test that queues vbYes first therefore
        // answers the overwrite question with it, and the OK goes to the box that follows.
        for (int i = 0; i < ok_boxes; ++i) script().message_answers.push_back(outside::vbOK);
        // The script keeps the messages of the whole test, so the count before the click marks
        // where this output's own messages begin.
        const size_t before = script().messages().size();
        form_->Command_output_data->click();
        // Held in one variable because the two iterators below must come from the same container.
        const auto all = script().messages();
        return QStringList(all.begin() + static_cast<long>(before), all.end());
    }
    QString survey_;
    std::unique_ptr<frame::Form_main> form_;
};

TEST_F(OutputPanel, ZongeFilesFromTheOutputMenu) {
    form_->menu_output_data[1]->trigger();
    EXPECT_TRUE(form_->Frame_store->isVisible());
    EXPECT_EQ(form_->Frame_store->pos(), QPoint(0, 0));
    EXPECT_FALSE(form_->Frame_rhoplus->isVisible());
    // The busy flag is -1 while the panel is open and goes back to 0 when Done closes it.
    EXPECT_EQ(main_window::busy_flag, -1);
    EXPECT_EQ(output::output_kind, 1);
    QStringList lines, dipoles;
    for (int i = 0; i < form_->Combo_output_linelist->count(); ++i)
        lines << form_->Combo_output_linelist->itemText(i);
    for (int i = 0; i < form_->Combo_output_dipole->count(); ++i)
        dipoles << form_->Combo_output_dipole->itemText(i);
    // The lists must hold exactly these lines and dipoles in this order. Nothing is preselected,
    // which the three -1 checks below confirm.
    EXPECT_EQ(lines, (QStringList{"200N", "300", "400S", "500W", "600N"}));
    EXPECT_EQ(dipoles, (QStringList{"25", "50"}));
    EXPECT_EQ(form_->Combo_output_linelist->currentIndex(), -1);
    EXPECT_EQ(form_->Combo_output_datatype->currentIndex(), -1);
    EXPECT_EQ(form_->Combo_output_dipole->currentIndex(), -1);
    // The folder list starts in the folder of the survey file, so without a choice the output
    // would go beside it.
    EXPECT_EQ(form_->DirList->path(), QFileInfo(survey_).absolutePath());
    EXPECT_EQ(form_->Label_numout->text(), "0");

    // Nothing chosen: the first check speaks, nothing else.
    EXPECT_EQ(output_data(), QStringList{"Please select which line to output"});

    // An empty folder of its own lets the test compare the complete list of files written.
    const QString folder = testenv::fresh_folder();
    choose(1, "200N", 0, "50", folder);
    script().file_answers.push_back(folder + "/200N_0.avg");
    EXPECT_EQ(output_data(), QStringList{kCompleted});
    // The completion message is the last prompt shown, so the file dialog before it is the second
    // from the end.
    const auto& dialog = script().shown[script().shown.size() - 2];
    EXPECT_EQ(dialog.kind, outside::ShownPrompt::SaveFile);
    EXPECT_EQ(dialog.text, folder + "/200N_0.avg");
    EXPECT_EQ(dialog.title, "Enter Name Output Data File");
    EXPECT_EQ(form_->Label_numout->text(), "17");
    // One chosen name yields three files: the .mde and .stn files take the base name of the .avg
    // file.
    EXPECT_EQ(folder_entries(folder), (QStringList{"200N_0.avg", "200N_0.mde", "200N_0.stn"}));
    for (const QString name : {"200N_0.mde", "200N_0.stn"})
        EXPECT_EQ(file_bytes(folder + '/' + name),
                  file_bytes(testenv::data_path("zonge_avg/" + name)));
    // The .avg file differs from the golden one only in its first two lines:
    // today's date, the program's version and the survey's name.
    const QByteArray avg = file_bytes(folder + "/200N_0.avg");
    const QByteArray golden = file_bytes(testenv::data_path("zonge_avg/200N_0.avg"));
    // Returns the position of the second line feed, so the compared part begins with that line
    // feed and runs to the end. For "a\nb\nc" the first is at 1, the search resumes at 2 and finds
    // 3, which leaves "\nc".
    const auto third_line = [](const QByteArray& b) {
        return b.indexOf('\n', b.indexOf('\n') + 1);
    };
    EXPECT_EQ(avg.mid(third_line(avg)), golden.mid(third_line(golden)));
    EXPECT_TRUE(avg.contains("\r\n\\ Data from panel.mdb\r\n"));
    EXPECT_TRUE(avg.startsWith("\\ AMTAVG Generated by  PELORIN  V"));
    EXPECT_TRUE(
        avg.left(avg.indexOf('\r'))
            .endsWith(QDate::currentDate().toString("dd/MM/yyyy").toLatin1() + " Line : 200N"));

    // The same name again: asked once; No keeps the files, Yes replaces them.
    QFile::remove(folder + "/200N_0.stn");
    // The .stn file was removed to act as a marker: after No it must still be missing, and after
    // Yes it must be back. The new file dialog needs its own queued answer.
    script().file_answers.push_back(folder + "/200N_0.avg");
    script().message_answers.push_back(outside::vbNo);
    // Zero OK boxes, because No ends the output without a completion message. A surplus OK would
    // stay queued and be taken by a later box.
    EXPECT_EQ(output_data(0), QStringList{"The specified file already exists, overwrite?"});
    EXPECT_FALSE(QFile::exists(folder + "/200N_0.stn"));
    script().file_answers.push_back(folder + "/200N_0.avg");
    script().message_answers.push_back(outside::vbYes);
    EXPECT_EQ(output_data(),
              (QStringList{"The specified file already exists, overwrite?", kCompleted}));
    EXPECT_TRUE(QFile::exists(folder + "/200N_0.stn"));

    // A cancelled file dialog writes nothing and says nothing.
    script().file_answers.push_back(QString());
    EXPECT_TRUE(output_data(0).isEmpty());

    form_->Command_done_output->click();
    EXPECT_FALSE(form_->Frame_store->isVisible());
    EXPECT_EQ(main_window::busy_flag, 0);
}

TEST_F(OutputPanel, RhoplusFilesFromTheOutputMenu) {
    const QString folder = testenv::fresh_folder();
    // A root name made of a blank counts as missing. It is written straight into the options,
    // since this test does not go through the options dialog.
    output::rhoplus_settings.root_name = QStringLiteral(" ");
    choose(0, "300", 0, "50", folder);
    EXPECT_TRUE(form_->Frame_rhoplus->isVisible());
    EXPECT_EQ(output::output_kind, 0);
    // The root name is checked before anything else of the options.
    output::rhoplus_settings.surface = -1;
    // The surface is invalid here too, yet only the root name is reported: the checks stop at the
    // first one that fails.
    EXPECT_EQ(output_data(), QStringList{"You must specify an output root file name"});
    output::rhoplus_settings.root_name = QStringLiteral("tmd");
    // With the root name set, the surface of -1, meaning no choice, is the next thing reported.
    EXPECT_EQ(output_data(), QStringList{"Please select a surface boundary condition"});
    output::rhoplus_settings.surface = 1;

    // A sub-folder that would leave the output folder is refused.
    form_->Text_rhoplus_output_directory->setText("../L300");
    const QStringList refused = output_data();
    ASSERT_EQ(refused.size(), 1);
    // Only the start of the message is compared, and the empty folder below shows that the refusal
    // came before anything was written.
    EXPECT_TRUE(refused[0].startsWith("The output directory \"../L300\" cannot be used"));
    EXPECT_TRUE(folder_entries(folder).isEmpty());

    // The folder was still empty a moment ago, so the output has to create L300 itself. No file
    // dialog answer is queued, because rho+ file names come from the root name: "tmd" gives
    // tmd_10.dat and tmd_20.dat.
    form_->Text_rhoplus_output_directory->setText("L300");
    EXPECT_EQ(output_data(), QStringList{kCompleted});
    EXPECT_EQ(form_->Label_numout->text(), "4");
    EXPECT_EQ(folder_entries(folder + "/L300"),
              (QStringList{"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"}));
    for (const QString name : {"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"})
        EXPECT_EQ(file_bytes(folder + "/L300/" + name),
                  file_bytes(testenv::data_path("rhoplus_line/" + name)));
}

TEST_F(OutputPanel, AReadOnlyFolderFailsNamingTheFileAndKeepsNothing) {
    // The failing file is the one the message must name. For Zonge output that is the .mde file,
    // although the name chosen in the dialog ends in .avg.
    struct Case {
        int kind;
        const char* line;
        const char* failing_file;
        const char* sentence;
    } const cases[] = {
        {1, "200N", "200N_0.mde", "An error occurred while writing the Zonge data file "},
        {0, "300", "tmd_10.dat", "An error occured while writing the rhoplus station data file "},
    };
    for (const Case& c : cases) {
        const QString folder = testenv::fresh_folder();
        {
            // The inner block limits how long the folder stays read-only, so the second attempt
            // after it runs on a writable folder.
            testenv::ReadOnlyFolder read_only(folder);
            // Some users, such as root, can write despite the permissions. The failure cannot be
            // provoked then, so the test is skipped instead of failing.
            if (!read_only.effective()) GTEST_SKIP() << "this system writes into read-only folders";
            choose(c.kind, c.line, 0, "50", folder);
            // Only the Zonge output asks for a file name. Queuing one for rho+ would leave an
            // unused answer behind.
            if (c.kind == 1) script().file_answers.push_back(folder + "/200N_0.avg");
            const QStringList said = output_data();
            ASSERT_EQ(said.size(), 1) << c.line;
            EXPECT_TRUE(said[0].startsWith(c.sentence + folder + '/' + c.failing_file))
                << said[0].toStdString();
            EXPECT_TRUE(folder_entries(folder).isEmpty()) << c.line;
        }
        // The panel is still there and works once the folder can be written.
        if (c.kind == 1) script().file_answers.push_back(folder + "/200N_0.avg");
        // The choices are not made again, so this also shows that a failed output leaves the
        // panel's selections usable.
        EXPECT_EQ(output_data(), QStringList{kCompleted}) << c.line;
        EXPECT_FALSE(folder_entries(folder).isEmpty());
        // Closes the panel before the next row opens it for the other kind of output.
        form_->Command_done_output->click();
    }
}

TEST_F(OutputPanel, NoSurveyNoPanelAndAClosedSurveyTakesItAway) {
    // Opened for Zonge first and then switched to rho+ by choose() without Done in between, so the
    // menu also has to work while the panel is showing.
    form_->menu_output_data[1]->trigger();
    ASSERT_TRUE(form_->Frame_store->isVisible());
    // Leaves a picture of the panel as the Output menu shows it in the build
    // folder: screenshots/output_panel-<platform>.png.
    choose(0, "300", 0, "50", testenv::temp_dir());
    form_->Text_rhoplus_output_directory->setText("L300");
    EXPECT_TRUE(form_->grab().save(
        testenv::screenshot_file("output_panel-" + QGuiApplication::platformName() + ".png")));

    // Resetting the survey state must close the open panel and release the busy flag by itself, as
    // no one presses Done here.
    main_window::reset_survey_state();
    EXPECT_FALSE(form_->Frame_store->isVisible());
    EXPECT_EQ(main_window::busy_flag, 0);
    // With the database state cleared as well, the menu entry has to do nothing: no panel appears,
    // and the last check shows that no message does either.
    survey_db::reset_survey_db_state();
    form_->menu_output_data[1]->trigger();
    EXPECT_FALSE(form_->Frame_store->isVisible());
    EXPECT_TRUE(script().messages().empty());
}

}  // namespace
