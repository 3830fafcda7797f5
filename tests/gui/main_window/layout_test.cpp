// The main window with the fixture survey open: resizing the window and
// moving the splitters keeps every panel's controls placed inside their
// panel, a resize back gives the same places again; the side panel's lists,
// the station bar and the display options change what is shown.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUuid>

#include "display_data/plan_view.h"
#include "display_data/state.h"
#include "display_fixture.h"
#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/state.h"
#include "gui_test_env.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/splitter.h"
#include "reduction/state.h"
#include "survey_db/state.h"

namespace {

class LayoutTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_main_window_layout")); }
    void resize_to(int w, int h) {
        form_->resize(w, h);
        QApplication::processEvents();
    }

    // Every control shown in a panel of the display area lies inside its
    // panel with a size of its own; the display area fills the window.
    void expect_controls_visible(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(form_->Frame_display->geometry(), form_->client->rect());
        const frame::Panel* panels[] = {form_->Picture_profile, form_->Picture_stats,
                                        form_->Picture_station, form_->Picture_plan,
                                        form_->Picture_repeats};
        for (const frame::Panel* panel : panels) {
            if (!panel->isVisibleTo(form_.get())) continue;
            for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisibleTo(form_.get())) continue;
                const QRect g = w->geometry();
                EXPECT_TRUE(panel->rect().contains(g))
                    << panel->objectName().toStdString() << " / " << w->metaObject()->className()
                    << ' ' << w->objectName().toStdString() << " at " << g.x() << ',' << g.y()
                    << ' ' << g.width() << 'x' << g.height() << " in " << panel->width() << 'x'
                    << panel->height();
                EXPECT_GT(g.width(), 4) << w->objectName().toStdString();
                EXPECT_GT(g.height(), 4) << w->objectName().toStdString();
            }
        }
        // Each panel's controls stand where the panel's own placing puts
        // them at its present size: nothing else has moved them since.
        std::vector<std::pair<QWidget*, QRect>> shown;
        for (QWidget* w : form_->Frame_display->findChildren<QWidget*>())
            shown.emplace_back(w, w->geometry());
        main_window::Picture_profile_Resize();
        main_window::Picture_stats_Resize();
        main_window::Picture_station_Resize();
        main_window::Picture_plan_group_Resize();
        main_window::Picture_plan_Resize();
        main_window::Picture_raw_data_Resize();
        main_window::Picture_repeats_Resize();
        for (const auto& [w, g] : shown)
            EXPECT_EQ(w->geometry(), g)
                << w->metaObject()->className() << ' ' << w->objectName().toStdString();
    }
    // The places of the graphs and lists, to compare after a round trip.
    std::vector<QRect> places() const {
        std::vector<QRect> r;
        for (auto* g : form_->wdgraph_Profile) r.push_back(g->geometry());
        for (auto* g : form_->wdgraph_station) r.push_back(g->geometry());
        r.push_back(form_->Combo_line->geometry());
        r.push_back(form_->Picture_site_map->geometry());
        return r;
    }
};

TEST_F(LayoutTest, ResizingWithASurveyOpenKeepsEveryPanelsControlsVisible) {
    open_survey();
    expect_controls_visible("opened");
    const std::vector<QRect> before = places();
    const struct { int width, height; } sizes[] = {{1440, 980}, {1600, 1000}, {1100, 760}};
    for (const auto& s : sizes) {
        resize_to(s.width, s.height);
        expect_controls_visible(qPrintable(QStringLiteral("%1 x %2").arg(s.width).arg(s.height)));
    }
    resize_to(1400, 980);
    expect_controls_visible("back to the first size");
    EXPECT_EQ(places(), before);

    // The repeat panel in front of the plan map, then a closed and reopened
    // survey after the resizes.
    form_->Picture_raw_data->show();
    QApplication::processEvents();
    expect_controls_visible("repeat panel");
    form_->menu_database_file[2]->trigger();
    open_survey();
    expect_controls_visible("reopened");
}

// Every entry of the side panel's lists reads whole in its closed box
// ("Not Remote Ref" was cut to "Not Remote F").
TEST_F(LayoutTest, TheSidePanelsListsShowTheirEntriesWhole) {
    open_survey();
    QComboBox* lists[] = {form_->Combo_reference_type, form_->Combo_data_type, form_->Combo_dipole,
                          form_->Combo_coords, form_->Combo_line};
    for (QComboBox* list : lists) {
        ASSERT_NE(list->lineEdit(), nullptr);
        const QFontMetrics fm(list->lineEdit()->font());
        const int room = list->lineEdit()->width() - 4;  // the edit's own margins
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(fm.horizontalAdvance(list->itemText(i)), room)
                << list->objectName().toStdString() << ": " << list->itemText(i).toStdString();
    }
}

// The window at 1600 x 1000 with the survey open, saved for a look (run
// under a virtual X server with QT_QPA_PLATFORM=xcb for the real look).
TEST_F(LayoutTest, ScreenshotAt1600By1000) {
    open_survey();
    resize_to(1600, 1000);
    expect_controls_visible("1600 x 1000");
    const QString file = testenv::screenshot_file(QStringLiteral("main_window_1600x1000.png"));
    ASSERT_TRUE(form_->grab().save(file));
    EXPECT_GT(QFile(file).size(), 10000);
}

TEST_F(LayoutTest, SplitterMovesThenResizesKeepTheControlsVisible) {
    open_survey();
    form_->Splitter_profile->setRatio(0.55);
    form_->Splitter_map->setRatio(0.6);
    emit form_->Splitter_profile->SplitterMoved();
    QApplication::processEvents();
    main_window::Timer_resizer_Timer();
    expect_controls_visible("splitters moved");
    resize_to(1600, 1000);
    expect_controls_visible("then resized");
}

TEST_F(LayoutTest, ListsStationBarAndOptionsChangeTheViews) {
    open_survey();
    const auto& sel = display_data::current_selection;
    auto choose = [](QComboBox* list, int entry) {
        list->setCurrentIndex(entry);
        emit list->activated(entry);
        QApplication::processEvents();
    };
    EXPECT_EQ(sel.station_row, 1);
    EXPECT_EQ(form_->Combo_line->currentText(), "100N");

    // Line: the first station of the chosen line.
    choose(form_->Combo_line, 1);
    EXPECT_EQ(sel.station_row, 5);
    EXPECT_EQ(sel.line_text, "200N");
    // The station bar: the station at that place on the line, the bar back
    // enabled.
    form_->HScroll_repeat->setValue(3);
    QApplication::processEvents();
    EXPECT_EQ(sel.station_row, 7);
    EXPECT_EQ(form_->Text_sample_station->text(), "300");
    EXPECT_TRUE(form_->HScroll_repeat->isEnabled());

    // While busy, the guarded lists and the bar do nothing.
    main_window::busy_flag = -1;
    choose(form_->Combo_line, 0);
    form_->HScroll_repeat->setValue(1);
    EXPECT_EQ(sel.station_row, 7);
    main_window::busy_flag = 0;
    form_->Combo_line->setCurrentIndex(1);

    // Another dipole length: the same station shown again with that
    // length's readings (none at 50 m), then with 100 m's again.
    form_->Combo_dipole->addItem(QStringLiteral("50"));
    choose(form_->Combo_dipole, form_->Combo_dipole->count() - 1);
    EXPECT_EQ(sel.dipole_length, 50.0f);
    EXPECT_EQ(sel.station_row, 7);
    EXPECT_EQ(form_->wdgraph_station[0]->groupCount(), 0);
    choose(form_->Combo_dipole, 0);
    EXPECT_EQ(sel.dipole_length, 100.0f);
    EXPECT_EQ(sel.station_row, 7);
    EXPECT_GT(form_->wdgraph_station[0]->groupCount(), 0);

    // Multi Station shows the neighbours too; the station stays.
    auto all_series = [this] {
        int n = 0;
        for (int g = 1; g <= form_->wdgraph_station[0]->groupCount(); ++g)
            n += form_->wdgraph_station[0]->seriesCount(g);
        return n;
    };
    const int alone = all_series();
    form_->Check_multi_station->click();
    QApplication::processEvents();
    EXPECT_EQ(sel.station_row, 7);
    EXPECT_GT(all_series(), alone);
    form_->Text_multi_count->setText(QStringLiteral("-1"));  // ignored
    EXPECT_EQ(sel.station_row, 7);

    // Hide is stored and the graphs drawn again without a word.
    form_->Check_hide_masked_data->click();
    EXPECT_EQ(main_window::hide_masked_data, 1);
    EXPECT_TRUE(script().messages().empty()) << script().messages().front().toStdString();
}

TEST_F(LayoutTest, PlanMapPansZoomsAndSwitchesCoordinates) {
    open_survey();
    auto& e = display_data::plan_extents;
    const double x_centre = e.x_centre, y_centre = e.y_centre, y_range = e.y_range;
    // One step right: the view moves a tenth of its range, the bar rests at 0.
    form_->HScroll_x_centre->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    EXPECT_NEAR(e.x_centre, x_centre - e.x_range / 10, 1e-9);
    EXPECT_EQ(form_->HScroll_x_centre->value(), 0);
    form_->VScroll_y_centre->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_NEAR(e.y_centre, y_centre + e.y_range / 10, 1e-9);
    EXPECT_EQ(form_->VScroll_y_centre->value(), 0);
    // Zoom in two steps: the window shrinks by 1.585 squared and stays.
    form_->VScroll_scale->setValue(2);
    QApplication::processEvents();
    EXPECT_NEAR(e.y_range, y_range / (1.585 * 1.585), y_range * 1e-3);
    EXPECT_EQ(form_->VScroll_scale->value(), 2);
    // Map coordinates: a new square window, the zoom back at 1.
    form_->Combo_coords->setCurrentIndex(1);
    emit form_->Combo_coords->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(main_window::plan_coordinates.x_column, 3);
    EXPECT_EQ(main_window::plan_coordinates.y_column, 4);
    EXPECT_EQ(form_->VScroll_scale->value(), 0);
    EXPECT_FLOAT_EQ(e.zoom_factor, 1.0f);
    EXPECT_TRUE(script().messages().empty());
}

// The mouse over the plan map reads out its place in survey units: nothing
// before a map was drawn, then each station's own coordinates (to within a
// pixel) in Local and in Map coordinates.
TEST_F(LayoutTest, TheCursorOverThePlanMapReadsOutItsPlace) {
    auto move_to = [this](QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, form_->Picture_site_map->mapToGlobal(at), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form_->Picture_site_map, &e);
    };
    auto x_text = [this] { return form_->Status_site_map_panels[1]->text(); };
    auto y_text = [this] { return form_->Status_site_map_panels[2]->text(); };
    move_to(QPointF(40, 40));
    EXPECT_TRUE(x_text().isEmpty());
    EXPECT_TRUE(y_text().isEmpty());

    open_survey();
    const auto& cache = display_data::station_cache;
    // The map in front of the repeat panel ("Plan"), Map coordinates (all 0
    // in this survey), then Local again.
    form_->Command_show_plan->click();
    for (int choice : {1, 0}) {
        form_->Combo_coords->setCurrentIndex(choice);
        emit form_->Combo_coords->activated(choice);
        QApplication::processEvents();
        const auto& e = display_data::plan_extents;
        const auto& pc = main_window::plan_coordinates;
        const double pixel = 15.0 / e.x_scale;  // survey units per pixel
        for (int row : {1, 6}) {
            SCOPED_TRACE(
                QStringLiteral("coordinates %1, row %2").arg(choice).arg(row).toStdString());
            const double sx =
                cache.coordinates[static_cast<size_t>(pc.x_column)][static_cast<size_t>(row)];
            const double sy =
                cache.coordinates[static_cast<size_t>(pc.y_column)][static_cast<size_t>(row)];
            const auto at =
                display_data::plan_to_picture(e, form_->Picture_site_map->ScaleHeight(), sx, sy);
            move_to(QPointF(at.x / 15.0, at.y / 15.0));
            bool ok_x = false, ok_y = false;
            EXPECT_NEAR(x_text().toDouble(&ok_x), sx, pixel + 0.05);
            EXPECT_NEAR(y_text().toDouble(&ok_y), sy, 15.0 / e.y_scale + 0.05);
            EXPECT_TRUE(ok_x && ok_y) << x_text().toStdString() << ' ' << y_text().toStdString();
            EXPECT_EQ(x_text().section('.', 1).size(), 1);  // "0.0"
        }
    }
    // The map with the read-out of the last station, saved for a look.
    EXPECT_TRUE(form_->Picture_plan_group->grab().save(
        testenv::screenshot_file(QStringLiteral("plan_map_cursor_readout.png"))));
}

TEST_F(LayoutTest, AFailureInAHandlerIsShownAndClearsTheGuard) {
    main_window::busy_flag = -1;
    script().message_answers.push_back(outside::vbOK);
    main_window::run_handler([] { throw std::runtime_error("the disk went away"); });
    EXPECT_EQ(main_window::busy_flag, 0);
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0], "An error occurred: the disk went away");
}

}  // namespace
