// A survey whose lines were imported with different dipole lengths, as the
// real files of two imports give: the main window shows each line with the
// dipole length it holds, from the moment the survey opens, after a change
// of line (from the list or on the plan map) and after a change of data
// type; a line without merged data leaves the graphs empty and says so in
// the status bar. A picture of the window right after the open goes into
// the build folder: screenshots/main_window_two_dipoles-<platform>.png.
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include "display_data/state.h"
#include "gui/main_window/selection_handlers.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"

namespace {

class LineData : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_line_data")); }

    // Line 100N of the copy takes the dipole length 150: the dipole list
    // then reads 100, 150, and the first line holds none of its first entry.
    void SetUp() override {
        MainWindowWithSurvey::SetUp();
        survey_db::Database db;
        db.open(path_);
        for (const char* table : {"ReadingsDataTable", "FileTable"})
            db.exec(std::string("UPDATE ") + table +
                    " SET DipoleLength = 150 WHERE LineNumber = '100N'");
    }

    // Every graph of the profile and of the station holds points.
    bool graphs_filled() const {
        for (const auto& pair : {form_->wdgraph_Profile, form_->wdgraph_station})
            for (const outside::GraphControl* g : pair)
                if (g->drawnPointCount() == 0) return false;
        return true;
    }
    bool graphs_empty() const {
        for (const auto& pair : {form_->wdgraph_Profile, form_->wdgraph_station})
            for (const outside::GraphControl* g : pair)
                if (g->drawnPointCount() != 0) return false;
        return true;
    }
    QString status() const { return form_->Status_site_map_panels[3]->text(); }
    void choose_line(int entry) {
        form_->Combo_line->setCurrentIndex(entry);
        emit form_->Combo_line->activated(entry);
        QApplication::processEvents();
    }
    // A click on the plan map at the station of local X `x`, Y `y`.
    void click_plan(double x, double y) {
        const auto& e = display_data::plan_extents;
        const double height = form_->Picture_site_map->ScaleHeight();
        main_window::Picture_site_map_MouseDown(1, 0, (x - e.x_min) * e.x_scale,
                                                height - (y - e.y_min) * e.y_scale);
        QApplication::processEvents();
    }
};

TEST_F(LineData, EachLineIsShownWithTheDipoleLengthItHolds) {
    open_survey();
    ASSERT_EQ(form_->Combo_dipole->count(), 2);
    EXPECT_EQ(form_->Combo_dipole->itemText(0), "100");

    // The first line at once, with its own dipole length.
    EXPECT_EQ(form_->Combo_line->currentText(), "100N");
    EXPECT_EQ(form_->Combo_dipole->currentText(), "150");
    EXPECT_EQ(display_data::current_selection.dipole_length, 150.0f);
    EXPECT_EQ(form_->Text_sample_station->text(), "100");
    EXPECT_TRUE(graphs_filled());
    EXPECT_TRUE(status().isEmpty());
    form_->grab().save(testenv::screenshot_file(QStringLiteral("main_window_two_dipoles-") +
                                                QGuiApplication::platformName() +
                                                QStringLiteral(".png")));

    // The other line from the list, then the first again on the plan map
    // (station 400 of 100N: local X 400, Y 100).
    choose_line(1);
    EXPECT_EQ(form_->Combo_dipole->currentText(), "100");
    EXPECT_EQ(form_->Text_sample_station->text(), "100");
    EXPECT_TRUE(graphs_filled());
    click_plan(400, 100);
    EXPECT_EQ(form_->Combo_line->currentText(), "100N");
    EXPECT_EQ(form_->Text_sample_station->text(), "400");
    EXPECT_EQ(form_->Combo_dipole->currentText(), "150");
    EXPECT_TRUE(graphs_filled());

    // The user's own dipole length is shown even where the line holds none
    // of it; the status bar says so. A change of data type then brings the
    // dipole length the line holds.
    choose_line(1);
    form_->Combo_dipole->setCurrentIndex(1);
    emit form_->Combo_dipole->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(display_data::current_selection.dipole_length, 150.0f);
    EXPECT_TRUE(graphs_empty());
    EXPECT_EQ(status(), "Line 200N holds no merged ExHy data of dipole 150");
    const int eyhx = form_->Combo_data_type->findText("EyHx");
    ASSERT_GE(eyhx, 0);
    form_->Combo_data_type->setCurrentIndex(eyhx);
    emit form_->Combo_data_type->activated(eyhx);
    QApplication::processEvents();
    EXPECT_EQ(form_->Combo_dipole->currentText(), "100");
    EXPECT_TRUE(graphs_filled());
    EXPECT_TRUE(status().isEmpty());

    // A line without any merged data: nothing of another line is shown,
    // and the status bar says why; back on the first line it is filled.
    survey_db::survey_database.exec(
        "DELETE FROM ReadingsDataTable WHERE LineNumber = '200N' AND ReductionType = 2");
    choose_line(0);
    choose_line(1);
    EXPECT_TRUE(graphs_empty());
    EXPECT_TRUE(form_->Text_sample_station->text().isEmpty());
    EXPECT_EQ(status(), "Line 200N holds no merged data of Not Remote Ref");
    choose_line(0);
    EXPECT_TRUE(graphs_filled());
    EXPECT_TRUE(status().isEmpty());
}

}  // namespace
