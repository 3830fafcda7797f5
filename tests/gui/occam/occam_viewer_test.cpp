// The Occam2D results viewer on the real Occam2D run and on fixtures made
// from it, opened through its menu handler with the file dialog answered.
// Screenshots of each view go into the build folder's "screenshots".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "gui/frame/form_main.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/occam/form_occam_inversion.h"
#include "gui/occam/occam_results.h"
#include "gui/occam/state.h"
#include "gui_test_env.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/services.h"

using occam::Form_occam_inversion;

namespace {

using testenv::file_bytes;
using testenv::write_file;

QByteArray iteration_text(int number, const char* misfit) {
    QByteArray text = file_bytes(testenv::data_path("occam2d_run/ITER17.iter"));
    text.replace("Iteration:           17", "Iteration:           " + QByteArray::number(number));
    text.replace("Misfit Value:         0.9977012", QByteArray("Misfit Value:         ") + misfit);
    return text;
}

void save_screenshot(QWidget* w, const QString& name) {
    outside::pause_with_events(120);  // the re-layout timers have run
    EXPECT_TRUE(w->grab().save(testenv::screenshot_file(name + ".png")));
}

// Pixels of the picture that are neither white nor the frame's greys: the
// colours of blocks or boxes.
int coloured_pixels(const outside::PictureBox* pic) {
    const QImage image = pic->surface().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() != c.green() || c.green() != c.blue()) ++n;
        }
    return n;
}

class OccamViewer : public testenv::ScriptedDialogs {
  protected:
    void TearDown() override {
        occam::reset_occam_gui_state();
        ScriptedDialogs::TearDown();
    }
    // Opens the run through the menu handler, the file dialog answered with
    // its startup file.
    Form_occam_inversion* open(const QString& startup) {
        script().file_answers.push_back(startup);
        occam::menu_occam2d_Click(nullptr);
        return occam::form_occam_inversion.data();
    }
};

}  // namespace

TEST_F(OccamViewer, RealRunShowsItsSectionResponseProfilesAndMisfits) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "real");
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(f->windowTitle(), QDir::cleanPath(dir) + "/");
    EXPECT_EQ(f->Combo_iteration->count(), 17);
    EXPECT_EQ(f->HScroll_iteration->maximum(), 17);
    EXPECT_TRUE(f->Label_title->text().startsWith("MTpy-OccamDatafile"));

    // It opens on its first iteration file, 17: the section of the real
    // model, its values and range.
    EXPECT_EQ(f->current_iteration, 17);
    EXPECT_EQ(f->HScroll_iteration->value(), 17);
    EXPECT_TRUE(f->section_note().isEmpty()) << f->section_note().toStdString();
    EXPECT_EQ(f->Text_RMS->text(), "0.9977");
    EXPECT_EQ(f->Text_roughness->text(), "240.7858");
    EXPECT_EQ(f->Text_multiplier->text(), "0.5204");
    EXPECT_GT(f->model_section().blocks.size(), 2000u);
    EXPECT_GT(coloured_pixels(f->Picture_model),
              f->Picture_model->width() * f->Picture_model->height() / 3);
    EXPECT_TRUE(f->Text_min_res_model->text().contains(" / "));
    // A press on the section reads out the position, depth and the block's
    // value there.
    const occam::SectionBlock& block = f->model_section().blocks[500];
    const double bx = f->model_mapping().x((block.left + block.right) / 2);
    const double by = f->model_mapping().y((block.top + block.bottom) / 2);
    f->Picture_model_MouseDown(bx * 15, by * 15);
    EXPECT_EQ(f->status_panel[0]->text(), "Resistivity model");
    EXPECT_NEAR(f->status_panel[2]->text().toDouble(), (block.top + block.bottom) / 2, 3.0);
    EXPECT_EQ(f->status_panel[3]->text(), occam::model_value_text(block.value));

    // Iteration 3 has no file: the section says so, and draws nothing.
    f->Combo_iteration->setCurrentIndex(2);
    emit f->Combo_iteration->activated(2);
    EXPECT_EQ(f->current_iteration, 3);
    EXPECT_TRUE(f->section_note().contains("No iteration file gave iteration 3"));
    EXPECT_EQ(coloured_pixels(f->Picture_model), 0);
    EXPECT_EQ(f->Text_RMS->text(), "NA");
    f->HScroll_iteration->setValue(17);
    EXPECT_EQ(f->Combo_iteration->currentIndex(), 16);
    EXPECT_TRUE(f->section_note().isEmpty());
    // The history graphs mark iteration 17 alone.
    EXPECT_TRUE(f->wdGraph_occam[0]->PointHighlight(1, 1, 17));
    EXPECT_FALSE(f->wdGraph_occam[0]->PointHighlight(1, 1, 3));
    save_screenshot(f, "occam_viewer_iterations");

    // The response views: Occam2D's own response of iteration 17.
    f->Command_display_response->click();
    EXPECT_EQ(f->Command_display_response->text(), "Iterations");
    EXPECT_EQ(f->response_path, "RESP17.resp");
    EXPECT_EQ(f->HScroll_station->maximum(), 47);
    EXPECT_GT(coloured_pixels(f->Picture_res_error), 0);
    EXPECT_GT(coloured_pixels(f->Picture_phase_error), 0);
    // Station graphs: observed and modelled of site 1 (its TM data, 17
    // frequencies each).
    const auto observed = f->wdGraph_res[2]->seriesY(1, 1);
    const auto modelled = f->wdGraph_res[2]->seriesY(1, 2);
    ASSERT_EQ(observed.size(), 17u);
    EXPECT_NEAR(observed[0], 4.8243, 1e-4);
    EXPECT_NEAR(modelled[0], 4.9036, 1e-4);
    EXPECT_TRUE(f->station_marker_shown());
    // Profiles: all 17 frequencies observed above, modelled below.
    EXPECT_EQ(f->wdGraph_res[0]->seriesCount(1), 17);
    EXPECT_EQ(f->wdGraph_phase[1]->seriesCount(1), 17);
    EXPECT_EQ(f->wdGraph_res[0]->lineCount(), 1);
    save_screenshot(f, "occam_viewer_response");

    // Another site, picked on the misfit picture near site 30's offset.
    const double x30 =
        f->misfit_layout().left +
        (f->response().offsets[29] - f->misfit_layout().x_origin) * f->misfit_layout().x_scale;
    f->misfit_MouseDown(x30 * 15, 15);
    EXPECT_EQ(f->current_station, 30);
    EXPECT_EQ(f->HScroll_station->value(), 30);
    EXPECT_NEAR(f->station_marker_x(), f->model_mapping().x(f->response().offsets[29]), 1e-9);
    EXPECT_TRUE(f->Label_station->text().contains("S29"));

    // Observed and modelled together, odd frequencies: picked from the list,
    // which redraws at once.
    f->Combo_display_mode[0]->setCurrentIndex(1);
    emit f->Combo_display_mode[0]->activated(1);
    f->Combo_display_oddsevens[0]->setCurrentIndex(0);
    emit f->Combo_display_oddsevens[0]->activated(0);
    EXPECT_EQ(f->wdGraph_res[0]->seriesCount(1), 18);  // 9 odd frequencies, twice
    f->Combo_display_mode[1]->setCurrentIndex(1);
    emit f->Combo_display_mode[1]->activated(1);
    EXPECT_EQ(f->wdGraph_res[1]->seriesCount(1), 17);  // the errors
    save_screenshot(f, "occam_viewer_profiles");

    // Colour table, inversion, mesh and log depth: the section redrawn.
    f->HScroll_station->setValue(12);
    f->Command_display_response->click();
    f->Combo_colour_table->setCurrentIndex(1);
    emit f->Combo_colour_table->activated(1);
    f->Check_log_vertical->click();
    EXPECT_TRUE(f->model_mapping().log_depth);
    save_screenshot(f, "occam_viewer_red_to_blue_log_depth");
    f->Check_log_vertical->click();
    f->Combo_colour_table->setCurrentIndex(0);
    emit f->Combo_colour_table->activated(0);
    f->Check_invert_colour->click();
    f->Check_draw_mesh->click();
    f->Text_max_depth->setText("600");
    emit f->Text_max_depth->textEdited("600");
    EXPECT_LE(f->model_section().bottom, 600.0);
    save_screenshot(f, "occam_viewer_greyscale_mesh");

    // A minimum that is not a number empties the section and says why.
    f->Text_min_res->setText("x");
    emit f->Text_min_res->textEdited("x");
    EXPECT_EQ(coloured_pixels(f->Picture_model), 0);
    EXPECT_FALSE(f->section_note().isEmpty());
}

// Limits far out, typed key by key as the boxes redraw on each: the
// section and its colour bar are drawn every time, the bar with the few
// marks that fit between the limits.
TEST_F(OccamViewer, FarLimitsDrawTheColourBarWithTheMarksThatFit) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "far_limits");
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    f->resize(900, 950);
    outside::pause_with_events(120);  // the re-layout timers have run
    auto type = [](QLineEdit* box, const QString& text) {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            box->setText(text.left(n));
            emit box->textEdited(box->text());
        }
    };
    struct Case {
        const char* min_res;
        const char* max_res;
    };
    for (const Case& c : {Case{"1", "100000000"}, Case{"1", "10000000000"}, Case{"1", "1e30"},
                          Case{"-10000000000", "4"}}) {
        SCOPED_TRACE(std::string(c.min_res) + " to " + c.max_res);
        f->Text_max_res->setText("4");
        emit f->Text_max_res->textEdited("4");
        type(f->Text_min_res, QString::fromLatin1(c.min_res));
        type(f->Text_max_res, QString::fromLatin1(c.max_res));
        EXPECT_TRUE(f->section_note().isEmpty()) << f->section_note().toStdString();
        EXPECT_GT(coloured_pixels(f->Picture_model), 0);
        const auto& marks = f->colour_bar_marks();
        ASSERT_GE(marks.size(), 3u);
        EXPECT_LE(marks.size(), 40u);
        // The ends in single precision, the top as minimum + range: -1e10
        // to 4 spans 1e10 (4 is lost to rounding), so its top is 0.
        const float lo = QString::fromLatin1(c.min_res).toFloat();
        const float range = QString::fromLatin1(c.max_res).toFloat() - lo;
        const double hi = lo + range;
        EXPECT_EQ(marks.front().value, lo);
        EXPECT_EQ(marks.back().value, hi);
        for (const occam::ColourBarMark& m : marks) {
            EXPECT_GE(m.value, lo);
            EXPECT_LE(m.value, hi);
            EXPECT_GE(m.y, 0);
            EXPECT_LT(m.y, f->Picture_model->height());
        }
        if (QByteArray(c.max_res) == "10000000000") {
            outside::pause_with_events(20);
            EXPECT_TRUE(f->Picture_model->grab().save(
                testenv::screenshot_file("occam_viewer_max_res_1e10.png")));
            save_screenshot(f, "occam_viewer_max_res_1e10_window");
        }
    }
    // Back to ordinary limits: the whole numbers between, each marked.
    f->Text_min_res->setText("1");
    emit f->Text_min_res->textEdited("1");
    f->Text_max_res->setText("4");
    emit f->Text_max_res->textEdited("4");
    std::vector<double> values;
    for (const occam::ColourBarMark& m : f->colour_bar_marks()) values.push_back(m.value);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(OccamViewer, GapAndBadIterationsAreReportedOnceAndNeverDrawnAsZeros) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "gap");
    write_file(dir + "/ITER01.iter", iteration_text(1, "4.5"));
    // Iteration 3: a whole header, values cut off after the first lines.
    write_file(dir + "/ITER03.iter", iteration_text(3, "2.25").left(1500));
    // Cut off in its header: nothing of it can be read.
    write_file(dir + "/ITER02.iter", iteration_text(2, "3.0").left(300));
    script().message_answers.push_back(outside::vbOK);
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].contains("ITER02.iter"));
    EXPECT_FALSE(script().messages()[0].contains("ITER03.iter"));
    EXPECT_EQ(f->Combo_iteration->count(), 17);

    // Iteration 1 opens, drawn from its values.
    EXPECT_EQ(f->current_iteration, 1);
    EXPECT_TRUE(f->section_note().isEmpty());
    EXPECT_GT(coloured_pixels(f->Picture_model), 0);
    EXPECT_EQ(f->Text_RMS->text(), "4.5000");
    // Iteration 2 gave nothing; iteration 3 has its history values but no
    // section: each says why, and the picture holds no block colour.
    for (int i : {2, 3}) {
        f->HScroll_iteration->setValue(i);
        EXPECT_FALSE(f->section_note().isEmpty()) << i;
        EXPECT_EQ(coloured_pixels(f->Picture_model), 0) << i;
        EXPECT_EQ(f->Text_min_res_model->text(), "NA");
    }
    EXPECT_TRUE(f->section_note().contains("ITER03.iter")) << f->section_note().toStdString();
    EXPECT_EQ(f->Text_RMS->text(), "2.2500");
    save_screenshot(f, "occam_viewer_truncated_iteration");
    // The history graph leaves out iteration 2 and scales to the others.
    EXPECT_EQ(f->wdGraph_occam[0]->seriesY(1, 1)[1], occam::kHistoryMissingMark);
    EXPECT_FLOAT_EQ(f->wdGraph_occam[0]->yaxismin, 0.9f * 0.9977012f);
    EXPECT_FLOAT_EQ(f->wdGraph_occam[0]->yaxismax, 1.1f * 4.5f);
    EXPECT_EQ(script().messages().size(), 1u);
}

TEST_F(OccamViewer, MissingResponseIsComputedIntoPelorinAndReadOnTheNextOpening) {
    const QString before = QDir::currentPath();
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "compute", {"RESP17.resp"});
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    f->Command_display_response->click();
    EXPECT_EQ(f->response_path, "Pelorin/RESP17.resp");
    const QFileInfo written(dir + "/Pelorin/RESP17.resp");
    ASSERT_TRUE(written.isFile());
    EXPECT_FALSE(QFileInfo(dir + "/RESP17.resp").exists());
    EXPECT_EQ(f->wdGraph_res[2]->seriesY(1, 2).size(), 17u);
    EXPECT_GT(coloured_pixels(f->Picture_res_error), 0);
    save_screenshot(f, "occam_viewer_computed_response");
    const QDateTime written_at = written.lastModified();

    // A second opening of the run (into the open viewer) reads the written
    // file.
    Form_occam_inversion* again = open(dir + "/Startup");
    EXPECT_EQ(again, f);
    EXPECT_EQ(f->response_path, "Pelorin/RESP17.resp");
    EXPECT_EQ(f->wdGraph_res[2]->seriesY(1, 2).size(), 17u);
    EXPECT_EQ(QFileInfo(dir + "/Pelorin/RESP17.resp").lastModified(), written_at);
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(OccamViewer, FailedComputationIsShownWithWhatItsStatusMeans) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "bad_model", {"RESP17.resp"});
    QByteArray text = file_bytes(dir + "/ITER17.iter");
    text.replace("Model File:         Occam2DModel", "Model File:         NoSuchModel");
    write_file(dir + "/ITER17.iter", text);
    // The viewer loads the response of the iteration it opens on.
    script().message_answers.push_back(outside::vbOK);
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].contains(
        "MT2DRESPONSE status -3: the model file is missing or cannot be read"));
    EXPECT_TRUE(script().messages()[0].contains("ITER17.iter"));
    // Asking for the response again tries again, and says so again.
    script().message_answers.push_back(outside::vbOK);
    f->Command_display_response->click();
    EXPECT_EQ(script().messages().size(), 2u);
    EXPECT_TRUE(f->response_path.isEmpty());
    EXPECT_EQ(f->response_iteration, -1);
    EXPECT_TRUE(f->wdGraph_res[2]->graphData().empty());
    EXPECT_EQ(f->wdGraph_res[0]->seriesCount(1), 0);
}

TEST_F(OccamViewer, ProfileGraphsEnlargeAndPickSites) {
    Form_occam_inversion* f =
        open(testenv::copy_fixture_folder("occam2d_run", "clicks") + "/Startup");
    ASSERT_NE(f, nullptr);
    f->Command_display_response->click();
    ASSERT_EQ(f->current_station, 1);

    // A point of a profile graph makes its site current; one of a station
    // graph does nothing.
    emit f->wdGraph_phase[1]->PointClicked(1, 1, 3, 20);
    EXPECT_EQ(f->current_station, 20);
    emit f->wdGraph_res[2]->PointClicked(2, 1, 1, 5);
    EXPECT_EQ(f->current_station, 20);
    emit f->wdGraph_res[0]->PointClicked(0, 1, 1, 99);  // names no site
    EXPECT_EQ(f->current_station, 20);

    // A click beside the points enlarges the graph over the others, the
    // next restores it.
    emit f->wdGraph_phase[0]->GraphClicked(0);
    QApplication::processEvents();
    EXPECT_TRUE(f->graph_enlarged);
    EXPECT_FALSE(f->wdGraph_res[0]->isVisible());
    EXPECT_GT(f->wdGraph_phase[0]->height(), f->Picture_iterate_upper->height() * 3 / 4);
    save_screenshot(f, "occam_viewer_enlarged_profile");
    emit f->wdGraph_phase[0]->GraphClicked(0);
    QApplication::processEvents();
    EXPECT_FALSE(f->graph_enlarged);
    EXPECT_TRUE(f->wdGraph_res[0]->isVisible());
    EXPECT_LT(f->wdGraph_phase[0]->height(), f->Picture_iterate_upper->height() * 3 / 4);

    // A larger window: the section is drawn again at the new size, 50 ms
    // after the last resize, and keeps the site's mark.
    const double right = f->model_mapping().x(f->model_section().right);
    f->resize(f->width() + 300, f->height());
    outside::pause_with_events(200);
    EXPECT_GT(f->model_mapping().x(f->model_section().right), right + 250);
    EXPECT_TRUE(f->station_marker_shown());
}

TEST_F(OccamViewer, MainWindowMenuOpensTheViewerBesideIt) {
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    form.show();
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "menu");
    script().file_answers.push_back(dir + "/Startup");
    form.menu_occam2d->trigger();
    Form_occam_inversion* f = occam::form_occam_inversion.data();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parentWidget(), &form);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    ASSERT_EQ(script().shown.size(), 1u);  // the file dialog, nothing else
    EXPECT_EQ(script().shown[0].kind, outside::ShownPrompt::OpenFile);
    EXPECT_EQ(script().shown[0].title, "Select the Occam2d control file");
    EXPECT_EQ(script().shown[0].text, "startup");

    // Cancelling the dialog changes nothing.
    script().file_answers.push_back(QString());
    form.menu_occam2d->trigger();
    EXPECT_EQ(occam::form_occam_inversion.data(), f);
    EXPECT_EQ(f->windowTitle(), QDir::cleanPath(dir) + "/");
    occam::reset_occam_gui_state();
}
