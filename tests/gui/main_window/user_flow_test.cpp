// A day at the desk after fieldwork, driven as a user drives the program: a
// new survey, the real EDI files imported through Import > MT Data, the
// stations of the line walked, edits made and undone, the rho+ window run
// over the line, and an Occam2D run folder created from it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "display_data/state.h"
#include "gui/import/form_import_mtdata.h"
#include "gui/main_window/state.h"
#include "gui/occam/form_occam.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "gui/output/state.h"
#include "import/state.h"
#include "main_window_fixture.h"
#include "output/state.h"
#include "outside/dir_list_box.h"
#include "outside/graph_control.h"

namespace {

class UserFlow : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_user_flow")); }
    void SetUp() override {
        MainWindowWithSurvey::SetUp();
        importer::reset_import_state();
        output::reset_output_state();
        output::reset_output_panel_state();
    }
    void TearDown() override {
        MainWindowWithSurvey::TearDown();
        importer::reset_import_state();
        output::reset_output_state();
        output::reset_output_panel_state();
    }

    // Runs `drive` on the next modal window that opens.
    static void on_next_modal(std::function<void(QWidget*)> drive) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, drive] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            timer->stop();
            timer->deleteLater();
            drive(w);
        });
        timer->start();
    }

    QString edi_folder() const {
        return testenv::copy_fixture_folder("edi_mt", folder_ + QStringLiteral("/edi"), {},
                                            {"*.edi"});
    }

    // The import settings of a line walked in 50 m steps: line 100N, event
    // 0, rate 1, Not Remote Ref, Raw, first station 100.
    static void import_as_line_100N(importer::Form_import_MTData& form) {
        form.Grid_import_decode_Click(1, 4);
        form.Text_edit->setText("100N");
        form.Text_edit_Change();
        form.Grid_import_decode_Click(2, 4);
        form.Text_edit->setText("0");
        form.Text_edit_Change();
        form.Grid_import_decode_Click(3, 4);
        form.Text_edit->setText("0");
        form.Text_edit_Change();
        form.Grid_import_decode_Click(4, 4);
        form.Text_edit->setText("1");
        form.Text_edit_Change();
        form.Combo_data_type->setCurrentIndex(0);
        form.Combo_data_type_Click();
        form.Combo_data_reduced->setCurrentIndex(0);
        form.Combo_data_reduced_Click();
        form.Text_start_station->setText("100");
        form.Text_station_step->setText("50");
    }

    void undo_all() {
        while (form_->menu_undo->isEnabled()) {
            form_->menu_undo->trigger();
            QApplication::processEvents();
        }
    }
};

TEST_F(UserFlow, NewSurveyImportWalkEditUndoInvertAndCreateOccam) {
    frame::Form_main& f = *form_;

    // File > New.
    script().file_answers.push_back(folder_ + QStringLiteral("/field.mdb"));
    f.menu_database_file[0]->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(survey_db::database_open);

    // Import > MT Data: the five EDI files of one line.
    const QString dir = edi_folder();
    bool imported = false;
    on_next_modal([&](QWidget* w) {
        auto* form = qobject_cast<importer::Form_import_MTData*>(w);
        if (!form) {
            w->close();
            return;
        }
        form->set_folder(dir);
        form->Text_file_extension->setText("*.edi");
        form->Text_file_extension_Change();
        form->Command_add_all_Click();
        form->Command_process_files_Click();
        import_as_line_100N(*form);
        script().message_answers.push_back(outside::vbOK);
        form->Command_import_data_Click(1);
        imported = true;
        form->close();
    });
    f.menu_import_MT->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(imported);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "Data import complete\n\n5 files imported, 0 failed, 0 skipped");

    // The main window shows the new line at once.
    ASSERT_EQ(f.Combo_line->count(), 1);
    EXPECT_EQ(f.Combo_line->currentText(), "100N");
    ASSERT_EQ(f.HScroll_repeat->maximum(), 5);
    EXPECT_EQ(f.Text_sample_station->text(), "100");
    // The repeats grid filled before its panel was laid out has its four
    // columns at the grid's full width, so "Data", "Res", "Phz" can be read.
    QTableWidget* grid = f.Grid_repeats;
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->columnWidth(1), (grid->width() - 2 * grid->frameWidth()) / 4);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->item(0, 1)->text(), "Data");

    // Walk the line: every station in turn, its graphs titled by it.
    for (int v = 1; v <= 5; ++v) {
        f.HScroll_repeat->setValue(v);
        QApplication::processEvents();
        const QString station = QString::number(50 + 50 * v);
        EXPECT_EQ(f.Text_sample_station->text(), station);
        EXPECT_EQ(f.Label_station->text(), "Merge/averages for " + station);
        EXPECT_EQ(display_data::current_selection.profile_column, v);
        EXPECT_GT(f.wdgraph_station[0]->drawnPointCount(), 0) << v;
    }

    // Edits at station 200: a static shift, the frequencies up to 1 Hz
    // masked, a clip the single reading cannot take, the reading switched
    // off. Then undo, step by step, back to the imported survey.
    f.HScroll_repeat->setValue(3);
    QApplication::processEvents();
    const auto& undo = main_window::undo_stack;
    const int points = f.wdgraph_station[0]->drawnPointCount();
    f.Text_static->setText("2");
    QApplication::processEvents();
    EXPECT_EQ(undo.entry_count, 1);
    f.Text_frequency->setText("1");
    f.Option_outlier[2]->click();
    f.Command_clear_frequencies[0]->click();
    QApplication::processEvents();
    EXPECT_EQ(undo.entry_count, 2);
    EXPECT_LT(f.wdgraph_station[0]->drawnPointCount(), points);
    f.grab().save(testenv::screenshot_file("user_flow_main_window_masked.png"));
    script().message_answers.push_back(outside::vbOK);
    f.Command_outliers[2]->click();
    QApplication::processEvents();
    EXPECT_EQ(script().messages().back(),
              "There are not enough data values to allow this number of outliers to be clipped");
    EXPECT_EQ(undo.entry_count, 2);
    f.Check_use_merged[0]->click();
    QApplication::processEvents();
    EXPECT_EQ(undo.entry_count, 3);
    undo_all();
    EXPECT_EQ(undo.entry_count, 0);
    EXPECT_EQ(f.Text_static->text(), "1.00");
    EXPECT_TRUE(f.Check_use_merged[0]->isChecked());
    EXPECT_EQ(f.wdgraph_station[0]->drawnPointCount(), points);

    // The rho+ window from the station panel, Run All over the line: it
    // ends on the last station, whose file reaches below 1 mHz.
    f.Command_invert->click();
    QApplication::processEvents();
    output::Form_rhoplus_inversion* w = output::rhoplus_inversion_window();
    ASSERT_NE(w, nullptr);
    w->pause_ms = 0;
    w->Command_run_all->click();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), "Rhoplus Inversion for Line 100N, Station 300");
    EXPECT_EQ(f.Text_sample_station->text(), "300");
    EXPECT_FALSE(w->Text_rhoplus_achieved_chi->text().isEmpty());
    // Error bars only where the graph draws the point: none below the
    // frequency axis' cut-off.
    int drawn_phases = 0;
    for (int j = 1; j < w->Grid_inversion_data->rowCount(); ++j)
        if (w->Grid_inversion_data->item(j, 0)->text().toDouble() >= 0.001 &&
            !w->Grid_inversion_data->item(j, 5)->text().isEmpty())
            ++drawn_phases;
    ASSERT_LT(drawn_phases, w->Grid_inversion_data->rowCount() - 1);
    EXPECT_LE(w->wdgraph_station[1]->lineCount(), drawn_phases);
    // Its seven columns fit beside the scroll bar: nothing to scroll sideways.
    EXPECT_EQ(w->Grid_inversion_data->horizontalScrollBar()->maximum(), 0);
    w->grab().save(testenv::screenshot_file("user_flow_rhoplus.png"));

    // Create Occam from the rho+ window: a run folder for the line.
    const QString runs = folder_ + QStringLiteral("/runs");
    QDir().mkpath(runs);
    bool created = false;
    on_next_modal([&](QWidget* m) {
        auto* d = qobject_cast<occam::Form_occam*>(m);
        if (!d) {
            m->close();
            return;
        }
        d->DirList->setPath(runs);
        d->Text_occam_directory->setText("l100");
        d->Text_description->setText("Line 100N");
        d->pause = [](int) {};
        script().message_answers.push_back(outside::vbOK);
        d->Command_create_inversion->click();
        created = true;
        d->Command_done->click();
    });
    w->Command_occam->click();
    QApplication::processEvents();
    ASSERT_TRUE(created);
    EXPECT_TRUE(script().messages().back().startsWith("Output complete. Number of data written: "))
        << script().messages().back().toStdString();
    for (const char* name : {"startup", "inmodel", "mesh", "occamdat"})
        EXPECT_TRUE(QFile::exists(runs + "/l100/" + name)) << name;
    EXPECT_EQ(main_window::busy_flag, 0);

    // The spectra files as a second line: their dipole length (100) is not
    // that of the line imported first (50), so choosing that line shows
    // its data with the dipole it holds, and the first line back again
    // with its own.
    const QString spectra = testenv::copy_fixture_folder(
        "edi_spectra", folder_ + QStringLiteral("/spectra"), {}, {"*.edi"});
    on_next_modal([&](QWidget* m) {
        auto* form = qobject_cast<importer::Form_import_MTData*>(m);
        if (!form) {
            m->close();
            return;
        }
        form->set_folder(spectra);
        form->Text_file_extension->setText("*.edi");
        form->Text_file_extension_Change();
        form->Command_add_all_Click();
        form->Command_process_files_Click();
        import_as_line_100N(*form);
        form->Grid_import_decode_Click(1, 4);
        form->Text_edit->setText("400N");
        form->Text_edit_Change();
        script().message_answers.push_back(outside::vbOK);
        form->Command_import_data_Click(1);
        form->close();
    });
    f.menu_import_MT->trigger();
    QApplication::processEvents();
    ASSERT_EQ(f.Combo_line->count(), 2);
    ASSERT_EQ(f.Combo_line->itemText(1), "400N");
    f.Combo_line->setCurrentIndex(1);
    emit f.Combo_line->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(f.Text_sample_station->text(), "100");
    EXPECT_EQ(f.Combo_dipole->currentText(), "100");
    EXPECT_EQ(display_data::current_selection.dipole_length, 100.0f);
    for (const auto* g :
         {f.wdgraph_Profile[0], f.wdgraph_Profile[1], f.wdgraph_station[0], f.wdgraph_station[1]})
        EXPECT_GT(g->drawnPointCount(), 0) << g->objectName().toStdString();
    f.Combo_line->setCurrentIndex(0);
    emit f.Combo_line->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(f.Text_sample_station->text(), "100");
    EXPECT_EQ(f.Combo_dipole->currentText(), "50");
    EXPECT_GT(f.wdgraph_Profile[0]->drawnPointCount(), 0);
    EXPECT_GT(f.wdgraph_station[0]->drawnPointCount(), 0);
}

}  // namespace
