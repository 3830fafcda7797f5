// The main window with a survey imported from EDI files (display_fixture.h)
// opened from the File menu: lists, profiles, station and repeat graphs and
// the plan map; a station picked on the map or on a profile becomes current
// in every view; a failing survey is told once; Recalculate keeps the
// station shown; and screenshots of the window.
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QUuid>

#include "base/numeric_helpers.h"
#include "display_data/graph_limits.h"
#include "display_data/plan_view.h"
#include "display_data/state.h"
#include "display_fixture.h"
#include "gui/displays/graphs.h"
#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "gui/import/form_import_mtdata.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/state.h"
#include "gui_test_env.h"
#include "import/state.h"
#include "main_window_fixture.h"
#include "outside/colors.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "reduction/state.h"
#include "survey_db/state.h"

using display_data::current_selection;
using display_data::station_cache;
namespace fx = display_fixture;

namespace {

class DisplaysTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_displays")); }

    // Where a station row is drawn on the plan map, in pixels.
    QPoint map_pixel(int row) const {
        const auto r = static_cast<size_t>(row);
        const display_data::PicturePoint at = display_data::plan_to_picture(
            display_data::plan_extents, form_->Picture_site_map->ScaleHeight(),
            station_cache.coordinates[1][r], station_cache.coordinates[2][r]);
        return {qRound(at.x / 15.0), qRound(at.y / 15.0)};
    }
    // The six graphs and the labels that name their station, as drawn.
    std::vector<QImage> window_pictures() const {
        std::vector<QImage> out;
        for (const auto& pair :
             {form_->wdgraph_Profile, form_->wdgraph_station, form_->wdgraph_raw_data})
            for (outside::GraphControl* g : pair) out.push_back(g->grab().toImage());
        for (QWidget* label : std::initializer_list<QWidget*>{
                 form_->Label_station, form_->Label_raw, form_->Text_sample_station})
            out.push_back(label->grab().toImage());
        return out;
    }
    QColor map_colour(QPoint p) const { return form_->Picture_site_map->pixelColor(p.x(), p.y()); }
    // The dots are drawn smooth: a pixel is mostly one colour or the other.
    bool dark_at(QPoint p) const {
        const QColor c = map_colour(p);
        return c.red() < 100 && c.green() < 100 && c.blue() < 100;
    }
    bool magenta_at(QPoint p) const {
        const QColor c = map_colour(p);
        return c.red() > 200 && c.green() < 80 && c.blue() > 200;
    }

    static void press(QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }

    static int scalar_of(const char* sql) {
        auto st = survey_db::survey_database.prepare(sql);
        return st.step() ? st.get_int(0) : -1;
    }

    // What every view shows of the current station, row `row` of the
    // survey whole: station number (row - 1) % 4 + 1 of line (row - 1) / 4.
    void expect_current(int row) {
        expect_current(row, (row - 1) / 4, (row - 1) % 4 + 1, (row - 1) % 4 + 1);
    }
    // The same for station `number` of line `line` (indices of the
    // fixture), now at row `row` and `position` on its line.
    void expect_current(int row, int line, int number, int position) {
        const QString station = QString::number(fx::kStations[number - 1]);
        EXPECT_EQ(current_selection.station_row, row);
        EXPECT_EQ(form_->Combo_line->currentText(), QLatin1String(fx::kLines[line]));
        EXPECT_EQ(form_->Text_sample_station->text(), station);
        EXPECT_EQ(form_->HScroll_repeat->value(), position);
        EXPECT_EQ(form_->Label_station->text(), "Merge/averages for " + station);
        EXPECT_EQ(form_->Label_raw->text(), "Average/raw for " + station);
        // Profile: the line's values, the marker line at the station.
        outside::GraphControl& profile = *form_->wdgraph_Profile[0];
        const auto& master = reduction::master_frequencies;
        ASSERT_EQ(profile.seriesCount(1), master.count);
        const int highest = display_data::master_position(master, 316.2f);
        ASSERT_GT(highest, 0);
        EXPECT_NEAR(profile.seriesY(1, highest)[0], fx::resistivity(line, 1, 0), 1e-3);
        EXPECT_EQ(profile.lineCount(), 1);
        // Station graphs: the merged record first, at its highest frequency.
        outside::GraphControl& merged = *form_->wdgraph_station[0];
        ASSERT_EQ(merged.groupCount(), 3);
        EXPECT_NEAR(merged.seriesY(1, 1)[11], fx::resistivity(line, number, 0), 1e-3);
        // The plan map: the current station in magenta (a ring round the
        // black dot that every station gets).
        const QPoint at = map_pixel(row);
        EXPECT_TRUE(magenta_at(at + QPoint(3, 0)));
        EXPECT_TRUE(dark_at(at));
    }
};

TEST_F(DisplaysTest, OpeningTheSurveyFillsTheListsGraphsAndPlanMap) {
    open_survey();
    frame::Form_main& f = *form_;
    ASSERT_EQ(f.Combo_reference_type->count(), 1);
    EXPECT_EQ(f.Combo_reference_type->itemText(0), "Not Remote Ref");
    EXPECT_EQ(f.Combo_reference_type->itemData(0).toInt(), 0);
    EXPECT_EQ(f.Combo_data_type->count(), 4);
    EXPECT_EQ(f.Combo_data_type->currentText(), "ExHy");
    EXPECT_EQ(f.Combo_dipole->count(), 1);
    EXPECT_EQ(f.Combo_dipole->itemText(0), "100");
    ASSERT_EQ(f.Combo_line->count(), 2);
    EXPECT_EQ(f.Combo_line->itemText(1), "200N");
    EXPECT_EQ(f.Combo_coords->currentText(), "Local");
    EXPECT_EQ(f.HScroll_repeat->maximum(), 4);
    EXPECT_EQ(reduction::master_frequencies.count, 12);
    EXPECT_EQ(f.Text_static->text(), "1.00");
    EXPECT_TRUE(f.Check_use_merged[0]->isChecked());
    EXPECT_EQ(main_window::busy_flag, 0);
    expect_current(1);

    // Profile: 12 frequency series with the frequency markers, limits by
    // the line's ranges; the phase graph with the marker line in blue.
    outside::GraphControl& phase = *f.wdgraph_Profile[1];
    EXPECT_EQ(phase.pointSymbols()[6][1], (6 - 1) % 5 + 3);
    EXPECT_FLOAT_EQ(phase.xaxismin, 50.0f);
    EXPECT_FLOAT_EQ(phase.xaxismax, 450.0f);
    EXPECT_FLOAT_EQ(phase.yaxismax, 80 * 1.1f + 2);
    // Drawn again (as after the Hide box), the profile keeps the marker.
    displays::display_profile();
    EXPECT_EQ(phase.lineCount(), 1);

    // Station graphs: merged black, the 32 Hz and 1024 Hz averages in the
    // colours of ranks 1 and 2; the scan-rate list.
    outside::GraphControl& station = *f.wdgraph_station[0];
    EXPECT_EQ(station.seriesColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(station.seriesColor(2, 1), outside::color_from_packed(base::colour_for_index(1)));
    EXPECT_EQ(station.seriesColor(3, 1), outside::color_from_packed(base::colour_for_index(2)));
    EXPECT_EQ(station.seriesX(2, 1).size(), 12u);
    ASSERT_EQ(f.Combo_scan_rate->count(), 2);
    EXPECT_EQ(f.Combo_scan_rate->itemText(0), "32");
    EXPECT_EQ(f.Combo_scan_rate->itemText(1), "1024");

    // Repeats at 32 Hz (the first of the list): the average and one repeat.
    EXPECT_EQ(current_selection.sample_rate, 32.0f);
    EXPECT_TRUE(f.Picture_raw_data->isVisible());
    EXPECT_EQ(f.wdgraph_raw_data[0]->groupCount(), 2);
    EXPECT_EQ(f.Grid_repeats->rowCount(), 2);
    EXPECT_EQ(f.Grid_repeats->item(0, 1)->text(), "Data");

    // Every station of the map is drawn.
    for (int row = 1; row <= 8; ++row) EXPECT_TRUE(dark_at(map_pixel(row))) << row;
    EXPECT_FALSE(dark_at(map_pixel(1) + QPoint(0, 20)));
}

TEST_F(DisplaysTest, APickOnTheMapOrAProfilePointMakesThatStationCurrentEverywhere) {
    open_survey();
    frame::Form_main& f = *form_;
    // The station 200 of line 200N, picked on the plan map.
    const QPoint before = map_pixel(1);
    press(f.Picture_site_map, map_pixel(6));
    expect_current(6);
    EXPECT_FALSE(magenta_at(before + QPoint(3, 0)));

    // The repeats of station 100N 200 (picked next) at 32 Hz: the average
    // as principal curve and three repeats, the second switched off.
    press(f.Picture_site_map, map_pixel(2));
    expect_current(2);
    EXPECT_EQ(f.wdgraph_raw_data[0]->groupCount(), 4);
    EXPECT_EQ(f.Grid_repeats->rowCount(), 4);
    const QPixmap off = f.PicUnchecked->pixmap();
    const QPixmap on = f.PicChecked->pixmap();
    auto cell = [&](int row, int col) {
        return f.Grid_repeats->item(row, col)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    };
    EXPECT_EQ(cell(2, 1), off.toImage());
    EXPECT_EQ(cell(1, 1), on.toImage());
    EXPECT_EQ(cell(2, 2), on.toImage());

    // A click on the phase profile at station 400, highest frequency (the
    // twelfth series), through the graph control's hit test.
    outside::GraphControl& phase = *f.wdgraph_Profile[1];
    QCustomPlot* plot = phase.plot();
    const QPoint pixel = plot->mapFrom(&phase, phase.pixelOf(400, fx::phase(0, 4, 0)));
    press(plot, pixel);
    EXPECT_EQ(f.Text_frequency->text(), "316.2000");
    expect_current(4);

    // A click on the current station's point selects nothing new.
    press(plot, plot->mapFrom(&phase, phase.pixelOf(400, fx::phase(0, 4, 0))));
    EXPECT_EQ(current_selection.station_row, 4);
    EXPECT_TRUE(script().shown.size() == 1);  // the file dialog only
}

TEST_F(DisplaysTest, AFailingSurveyIsToldOnceAndLeavesTheGraphsEmpty) {
    open_survey();
    frame::Form_main& f = *form_;
    survey_db::survey_database.exec("ALTER TABLE ReadingsDataTable RENAME TO Elsewhere");
    script().message_answers.push_back(outside::vbOK);
    press(f.Picture_site_map, map_pixel(7));
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "An error occurred while generating the profile data: no such table: "
              "ReadingsDataTable");
    EXPECT_EQ(current_selection.station_row, 7);
    for (auto* graphs : {&f.wdgraph_Profile, &f.wdgraph_station, &f.wdgraph_raw_data})
        for (outside::GraphControl* g : *graphs) EXPECT_EQ(g->groupCount(), 0);
    EXPECT_TRUE(f.Text_sample_station->text().isEmpty());
    EXPECT_FALSE(f.Picture_raw_data->isVisible());
    // The map still shows where the user is.
    EXPECT_TRUE(magenta_at(map_pixel(7) + QPoint(3, 0)));
}

TEST_F(DisplaysTest, ADamagedRepeatIsToldOnceAndGetsNoRow) {
    open_survey();
    frame::Form_main& f = *form_;
    auto st = survey_db::survey_database.prepare(
        "SELECT ID FROM ReadingsDataTable WHERE LineNumber = '100N' AND Station = 200 AND "
        "SampleRate = 32 AND ReductionType = 0 AND DataType = 'ExHy' AND EventNumber = 2");
    ASSERT_TRUE(st.step());
    const int damaged = st.get_int(0);
    st = survey_db::Statement();
    survey_db::survey_database.exec("UPDATE ReadingsDataTable SET NumFrequencies = 0 WHERE ID = " +
                                    std::to_string(damaged));
    // While the box is up, every graph already shows the station its label
    // names: the window under it is the one left when it is answered.
    std::vector<QImage> under_the_box;
    script().while_shown = [&](const outside::ShownPrompt&) { under_the_box = window_pictures(); };
    script().message_answers.push_back(outside::vbOK);
    press(f.Picture_site_map, map_pixel(2));  // the station with three repeats
    EXPECT_EQ(under_the_box, window_pictures());
    EXPECT_EQ(script().messages(),
              std::vector<QString>{QStringLiteral("An error occurred while retrieving the repeat "
                                                  "data: the frequency count is smaller than the "
                                                  "stored values hold, left out: line 100N, "
                                                  "station 200, ExHy, event 2 at 32 Hz (reading "
                                                  "%1)")
                                       .arg(damaged)});
    expect_current(2);
    // The average and the two other repeats.
    EXPECT_EQ(f.wdgraph_raw_data[0]->groupCount(), 3);
    EXPECT_EQ(f.Grid_repeats->rowCount(), 3);
}

// A station of the line that holds no readings of the component shown: its
// graphs are drawn empty under its own label, not left showing the station
// before.
TEST_F(DisplaysTest, AStationWithoutDataShowsEmptyGraphsUnderItsLabel) {
    open_survey();
    frame::Form_main& f = *form_;
    survey_db::survey_database.exec(
        "DELETE FROM ReadingsDataTable WHERE LineNumber = '100N' AND Station = 300 AND "
        "DataType = 'ExHy'");
    f.HScroll_repeat->setValue(2);
    QApplication::processEvents();
    ASSERT_GT(f.wdgraph_station[0]->drawnPointCount(), 0);
    f.HScroll_repeat->setValue(3);
    QApplication::processEvents();
    EXPECT_EQ(f.Text_sample_station->text(), "300");
    EXPECT_EQ(f.Label_station->text(), "Merge/averages for 300");
    for (const outside::GraphControl* g : f.wdgraph_station) EXPECT_EQ(g->drawnPointCount(), 0);
}

// Station 200 of line 100N, the second of its line, shows its 32 Hz
// repeats. Its outlier is switched on again behind the window's back, so
// the stored average and merge are out of date until recalculated: after
// Recalculate the station stays current and every graph shows the new
// records, the three repeats averaged.
TEST_F(DisplaysTest, RecalculateKeepsTheStationShownAndDrawsItsNewRecords) {
    open_survey();
    frame::Form_main& f = *form_;
    press(f.Picture_site_map, map_pixel(2));
    ASSERT_EQ(current_selection.station_row, 2);
    ASSERT_FLOAT_EQ(current_selection.sample_rate, 32.0f);
    const double curve = fx::resistivity(0, 2, 11);  // at 0.5623 Hz, 32 Hz only
    ASSERT_NEAR(f.wdgraph_station[0]->seriesY(1, 1)[0], curve, curve * 1e-4);
    survey_db::survey_database.exec(
        "UPDATE ReadingsDataTable SET UseReading = 1 WHERE LineNumber = '100N' AND "
        "Station = 200 AND ReductionType = 0");

    f.menu_Recalculate_merged->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    expect_current(2);
    EXPECT_EQ(f.Combo_reference_type->currentText(), "Not Remote Ref");
    EXPECT_EQ(f.Combo_data_type->currentText(), "ExHy");
    EXPECT_EQ(f.Combo_dipole->currentText(), "100");
    EXPECT_FLOAT_EQ(current_selection.sample_rate, 32.0f);
    // (0.95 + 1.3 + 1.05) / 3 of the curve: on the station graph (merged),
    // the repeat graphs (average) and the profile.
    const double averaged = curve * 1.1;
    EXPECT_NEAR(f.wdgraph_station[0]->seriesY(1, 1)[0], averaged, curve * 1e-4);
    EXPECT_EQ(f.Grid_repeats->rowCount(), 4);  // the average and its three repeats
    EXPECT_NEAR(display_data::repeat_graph_data.resistivity_grid[1][1], averaged, curve * 1e-4);
    const int lowest = display_data::master_position(reduction::master_frequencies, 0.5623f);
    ASSERT_GT(lowest, 0);
    EXPECT_NEAR(f.wdgraph_Profile[0]->seriesY(1, lowest)[1], averaged, curve * 1e-4);
    EXPECT_TRUE(
        f.grab().save(testenv::screenshot_file(QStringLiteral("recalculate_keeps_station.png"))));
}

// Only a station left without merged data gives way: to the first station
// of its line, or, when the line has none left, of the survey; one that
// keeps its data stays shown while stations before it, on its line and on
// another, go. A station left without any reading is removed: the plan map,
// the line list and the station scroll bar no longer offer it.
TEST_F(DisplaysTest, RecalculateLeavesAStationOnlyWhenItsDataAreGone) {
    const struct {
        const char* removed;  // the readings taken out behind the window's back
        int shown;            // the row current after Recalculate,
        int line, number;     // its line and station number in the fixture
        int position;         // and its place on its line
        int stations;         // the stations left
        int lines;            // the lines left
        int on_line;          // the stations of the line shown
    } cases[] = {
        {"LineNumber = '200N' AND Station = 400", 5, 1, 1, 1, 7, 2, 3},
        {"LineNumber = '200N'", 1, 0, 1, 1, 4, 1, 4},
        {"(LineNumber = '100N' AND Station = 300) OR (LineNumber = '200N' AND Station = 200)", 6, 1,
         4, 3, 6, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        path_ = testenv::fresh_folder() + QStringLiteral("/survey.mdb");
        ASSERT_TRUE(QFile::copy(built(), path_));
        open_survey();
        press(form_->Picture_site_map, map_pixel(8));
        ASSERT_EQ(current_selection.station_row, 8);
        survey_db::survey_database.exec(std::string("DELETE FROM ReadingsDataTable WHERE ") +
                                        c.removed);
        form_->menu_Recalculate_merged->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(script().messages().empty());
        expect_current(c.shown, c.line, c.number, c.position);
        form_->Command_show_plan->click();
        QApplication::processEvents();
        EXPECT_TRUE(form_->grab().save(testenv::screenshot_file(
            QStringLiteral("recalculate_removes_stations_%1.png").arg(c.stations))));
        EXPECT_EQ(station_cache.station_count, c.stations);
        EXPECT_EQ(scalar_of("SELECT COUNT(*) FROM StationsTable"), c.stations);
        EXPECT_EQ(form_->Combo_line->count(), c.lines);
        EXPECT_EQ(form_->HScroll_repeat->maximum(), c.on_line);
        // Every station drawn on the map is one of those left.
        for (int row = 1; row <= station_cache.station_count; ++row)
            EXPECT_TRUE(dark_at(map_pixel(row)) || row == current_selection.station_row)
                << "row " << row;
    }
}

// A survey whose import was cut short (the mark it leaves, and a group of
// readings its averaging never reached) says so once it is open and drawn;
// Recalculate brings it up to date, and the next open says nothing.
TEST_F(DisplaysTest, AnOpenSaysWhatAnImportCutShortLeft) {
    {
        survey_db::Database db;
        db.open(path_);
        db.exec("PRAGMA user_version = 1");
        db.exec(
            "DELETE FROM ReadingsDataTable WHERE FileID < 0 AND ReductionType = 1 AND "
            "LineNumber = '200N' AND Station = 400 AND DataType = 'ExHy' AND SampleRate = 32");
    }
    script().message_answers.push_back(outside::vbOK);
    open_survey();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0].toStdString(),
              "The averaged and merged data of this survey are not up to date: an import into "
              "it was cut short before its readings were all averaged and merged.\n"
              "1 group of readings has no average\n\n"
              "Import the files again, or choose Database > Recalculate > Merged Data, to bring "
              "them up to date.");
    // Told over the survey drawn, its first station current.
    expect_current(1);

    // The box itself, unscripted, over the window (opened again from the
    // recent files, which asks for no file).
    form_->menu_database_file[2]->trigger();
    const QString shown = testenv::answer_real_message_box(
        [] { main_window::menu_file_list_Click(0); },
        QStringLiteral("open_import_cut_short_message.png"), form_.get(),
        QStringLiteral("open_import_cut_short_window.png"));
    EXPECT_TRUE(shown.startsWith("The averaged and merged data of this survey are not up to date"))
        << shown.toStdString();
    ASSERT_TRUE(survey_db::database_open);

    form_->menu_Recalculate_merged->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(scalar_of("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID < 0 AND "
                        "ReductionType = 1 AND LineNumber = '200N' AND Station = 400 AND "
                        "DataType = 'ExHy' AND SampleRate = 32"),
              1);
    form_->menu_database_file[2]->trigger();
    open_survey();
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(DisplaysTest, AnImportFromTheDialogReloadsTheListsAndShowsTheFirstStation) {
    // The survey open on a station of its second line; then Import > MT
    // Data's dialog adds the real EDI files as line 300N.
    open_survey();
    press(form_->Picture_site_map, map_pixel(7));
    ASSERT_EQ(current_selection.station_row, 7);
    importer::reset_import_state();
    importer::Form_import_MTData dialog(form_.get());
    dialog.set_folder(testenv::data_path("edi_mt"));
    dialog.Text_file_extension->setText("edi");
    dialog.Text_file_extension_Change();
    for (int i = 0; i < dialog.File_binary->count(); ++i)
        dialog.File_binary->item(i)->setSelected(true);
    dialog.Command_add_selected_Click();
    dialog.Command_process_files_Click();
    const char* values[5] = {"", "300N", "0", "0", "1"};
    for (int row = 1; row <= 4; ++row) {
        dialog.Grid_import_decode_Click(row, 4);
        dialog.Text_edit->setText(QLatin1String(values[row]));
        dialog.Text_edit_Change();
    }
    dialog.Combo_data_type->setCurrentIndex(0);
    dialog.Combo_data_type_Click();
    dialog.Combo_data_reduced->setCurrentIndex(0);
    dialog.Combo_data_reduced_Click();
    // A station step of 100 gives the survey's dipole length of 100.
    dialog.Text_start_station->setText("100");
    dialog.Text_station_step->setText("100");
    script().message_answers.push_back(outside::vbOK);
    dialog.Command_import_data_Click(1);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "Data import complete\n\n5 files imported, 0 failed, 0 skipped");

    // The new line's five stations are in the lists and on the map; the
    // first station of the first line is current again.
    EXPECT_EQ(station_cache.station_count, 13);
    ASSERT_EQ(form_->Combo_line->count(), 3);
    EXPECT_EQ(form_->Combo_line->itemText(2), "300N");
    EXPECT_EQ(form_->Combo_line->currentText(), "100N");
    expect_current(1);
    for (int row = 9; row <= 13; ++row) EXPECT_TRUE(dark_at(map_pixel(row))) << row;
}

TEST_F(DisplaysTest, ScreenshotsOfTheWindowWithTheSurveyOpen) {
    open_survey();
    press(form_->Picture_site_map, map_pixel(2));  // the station with three repeats
    QApplication::processEvents();
    const QString with_repeats =
        testenv::screenshot_file(QStringLiteral("main_window_repeats.png"));
    ASSERT_TRUE(form_->grab().save(with_repeats));
    // "Plan" puts the plan map in front of the repeat panel.
    form_->Command_show_plan->click();
    QApplication::processEvents();
    const QString with_map = testenv::screenshot_file(QStringLiteral("main_window_plan_map.png"));
    ASSERT_TRUE(form_->grab().save(with_map));
    EXPECT_GT(QFile(with_repeats).size(), 10000);
    EXPECT_GT(QFile(with_map).size(), 10000);
}

}  // namespace
