// The rho+ inversion window over the main window with the display fixture
// survey: it opens from the Invert button on the main window's station and
// follows it, shows the observed and model curves, chi values, grid and
// listing; its scroll bar and the main window's stay in step; Run All goes
// through the line and stops when asked; a recalculation and an undo invert
// the station again; failures are told; a yx station shows the phase of
// -Zyx.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "base/number_format.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/use_flag_handlers.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "gui/output/state.h"
#include "main_window_fixture.h"
#include "output/state.h"
#include "outside/graph_control.h"
#include "outside/numlib_binding.h"
#include "read_only_folder.h"
#include "survey_db/reading_edits.h"

namespace {

using output::Form_rhoplus_inversion;

class RhoplusWindow : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_rhoplus_window")); }
    void SetUp() override {
        MainWindowWithSurvey::SetUp();
        output::reset_output_state();
        output::reset_output_panel_state();
        outside::reset_numlib_binding();
    }
    void TearDown() override {
        outside::reset_numlib_binding();
        MainWindowWithSurvey::TearDown();
        output::reset_output_state();
        output::reset_output_panel_state();
    }

    Form_rhoplus_inversion* open_window() {
        open_survey();
        form_->Command_invert->click();
        QApplication::processEvents();
        Form_rhoplus_inversion* w = output::rhoplus_inversion_window();
        EXPECT_NE(w, nullptr);
        return w;
    }
    QString line_folder() const { return folder_ + QStringLiteral("/NRRef/100N"); }
    static QString cell(const Form_rhoplus_inversion* w, int row, int column) {
        const QTableWidgetItem* item = w->Grid_inversion_data->item(row, column);
        return item ? item->text() : QString();
    }
    // Checks that the window shows the current station's inversion.
    static void expect_shows_station(const Form_rhoplus_inversion* w, const char* station) {
        SCOPED_TRACE(station);
        EXPECT_EQ(w->windowTitle(),
                  QStringLiteral("Rhoplus Inversion for Line 100N, Station ") + station);
        const auto& x = output::rhoplus_exchange;
        ASSERT_GT(x.row_count, 0);
        // Observed points and the model curve on both graphs.
        for (const auto* g : w->wdgraph_station) {
            EXPECT_GT(g->drawnPointCount(), 0);
            EXPECT_EQ(g->seriesCount(1), 2);
            EXPECT_GT(g->lineCount(), 0);  // error bars
        }
        // The chi boxes and the grid hold the run's values.
        EXPECT_FALSE(w->Text_rhoplus_target_chi->text().isEmpty());
        EXPECT_FALSE(w->Text_rhoplus_achieved_chi->text().isEmpty());
        EXPECT_EQ(w->Grid_inversion_data->rowCount(), 13);
        EXPECT_EQ(cell(w, 0, 3), QStringLiteral("Inv res"));
        const int j = 1;  // the first frequency has the first row
        EXPECT_EQ(x.row_index[0][0], 1);
        EXPECT_EQ(cell(w, j, 3), base::format_number(x.rows[0].model_resistivity, "0.0"));
        EXPECT_EQ(cell(w, j, 6), base::format_number(x.rows[0].model_phase, "0.00"));
        EXPECT_TRUE(w->Text_rhoplus_out->toPlainText().startsWith(QStringLiteral("RHOPLUS")));
        EXPECT_FALSE(w->Text_rhoplus_out->isVisible());
        EXPECT_EQ(w->Command_rhoplus_log->text(), QStringLiteral("Results"));
    }
};

TEST_F(RhoplusWindow, OpensOnTheStationAndKeepsInStepWithTheMainWindow) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(output::rhoplus_window_open, -1);
    EXPECT_EQ(w->HScroll_repeat->maximum(), 4);
    EXPECT_EQ(w->HScroll_repeat->value(), 1);
    expect_shows_station(w, "100");
    EXPECT_TRUE(QFileInfo::exists(line_folder() + QStringLiteral("/tmd_100.dat")));
    EXPECT_TRUE(QFileInfo::exists(line_folder() + QStringLiteral("/tmd_100.out")));
    EXPECT_EQ(w->Text_rhoplus_target_chi->text(),
              base::format_number(w->Text_rhoplus_target_chi->text().toFloat(), "0.00"));

    // The main window's station bar moves the window along.
    form_->HScroll_repeat->setValue(3);
    QApplication::processEvents();
    EXPECT_EQ(display_data::current_selection.profile_column, 3);
    EXPECT_EQ(w->HScroll_repeat->value(), 3);
    expect_shows_station(w, "300");

    // The window's bar moves the main window along.
    w->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    EXPECT_EQ(display_data::current_selection.profile_column, 2);
    EXPECT_EQ(form_->HScroll_repeat->value(), 2);
    expect_shows_station(w, "200");

    // The listing behind the Results button, and back.
    w->Command_rhoplus_log->click();
    EXPECT_TRUE(w->Text_rhoplus_out->isVisible());
    EXPECT_EQ(w->Command_rhoplus_log->text(), QStringLiteral("Data"));
    w->Command_rhoplus_log->click();
    EXPECT_FALSE(w->Text_rhoplus_out->isVisible());

    // Another line in the main window closes the window.
    form_->Combo_line->setCurrentIndex(1);
    emit form_->Combo_line->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(output::rhoplus_window_open, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(displays::rhoplus_station_position);
}

TEST_F(RhoplusWindow, RunAllGoesThroughTheLineAndStopsWhenAsked) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    w->pause_ms = 0;
    form_->HScroll_repeat->setValue(3);
    QApplication::processEvents();

    w->Command_run_all->click();
    // From the line's first station to its last, which stays current.
    for (const char* s : {"100", "200", "300", "400"})
        EXPECT_TRUE(QFileInfo::exists(line_folder() + "/tmd_" + s + ".out")) << s;
    EXPECT_EQ(display_data::current_selection.profile_column, 4);
    EXPECT_EQ(w->HScroll_repeat->value(), 4);
    EXPECT_EQ(form_->HScroll_repeat->value(), 4);
    expect_shows_station(w, "400");
    EXPECT_EQ(w->Command_run_all->text(), QStringLiteral("Run All"));
    EXPECT_TRUE(w->HScroll_repeat->isEnabled());
    EXPECT_TRUE(form_->client->isEnabled() && form_->menuBar()->isEnabled());
    EXPECT_EQ(main_window::busy_flag, 0);

    // Stop Inverting, clicked during the first station's pauses: that
    // station is finished, then the run ends. The windows keep handling
    // events meanwhile, and the main window takes no input.
    w->pause_ms = 40;
    bool main_enabled_during_run = true;
    QString caption_during_run;
    QTimer::singleShot(20, w, [&] {
        main_enabled_during_run = form_->client->isEnabled() || form_->menuBar()->isEnabled();
        caption_during_run = w->Command_run_all->text();
        w->Command_run_all->click();
    });
    w->Command_run_all->click();
    EXPECT_EQ(caption_during_run, QStringLiteral("Stop Inverting"));
    EXPECT_FALSE(main_enabled_during_run);
    EXPECT_EQ(display_data::current_selection.profile_column, 1);
    expect_shows_station(w, "100");
    EXPECT_EQ(w->Command_run_all->text(), QStringLiteral("Run All"));
    EXPECT_TRUE(form_->client->isEnabled());

    // Closing the window during a run ends it at the next pause.
    QTimer::singleShot(20, w, [&] { w->close(); });  // the close box
    w->Command_run_all->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(output::rhoplus_window_open, 0);
    EXPECT_EQ(display_data::current_selection.profile_column, 1);
    EXPECT_TRUE(form_->client->isEnabled() && form_->menuBar()->isEnabled());
    EXPECT_EQ(main_window::busy_flag, 0);
}

// Every entry of a menu bar, submenus and their entries included, by its
// path of captions, with whether it is enabled.
std::vector<std::pair<std::string, bool>> menu_entries(const QWidget* holder) {
    std::vector<std::pair<std::string, bool>> entries;
    std::function<void(const QList<QAction*>&, const QString&)> walk =
        [&](const QList<QAction*>& actions, const QString& path) {
            for (const QAction* a : actions) {
                if (a->isSeparator()) continue;
                const QString name = path + '/' + a->text();
                entries.emplace_back(name.toStdString(), a->isEnabled());
                if (a->menu()) walk(a->menu()->actions(), name);
            }
        };
    walk(holder->actions(), QString());
    return entries;
}

// Run All keeps the main window's menus from input while it runs and
// leaves every menu entry, of both windows, as it found it: the two
// submenus that have nothing behind them stay off.
TEST_F(RhoplusWindow, RunAllLeavesEveryMenuEntryAsItFoundIt) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    w->pause_ms = 0;
    QAction* display_by = form_->menu_display_database->menuAction();
    QAction* remove = form_->menu_delete->menuAction();
    ASSERT_FALSE(display_by->isEnabled());
    ASSERT_FALSE(remove->isEnabled());
    const auto main_before = menu_entries(form_->menuBar());
    const auto own_before = menu_entries(w->menuBar());
    ASSERT_GT(main_before.size(), 30u);

    w->Command_run_all->click();
    EXPECT_EQ(w->Command_run_all->text(), QStringLiteral("Run All"));
    EXPECT_FALSE(display_by->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(menu_entries(form_->menuBar()), main_before);
    EXPECT_EQ(menu_entries(w->menuBar()), own_before);

    // A run stopped after its first station, the same.
    w->pause_ms = 40;
    QTimer::singleShot(20, w, [&] { w->Command_run_all->click(); });
    w->Command_run_all->click();
    EXPECT_EQ(display_data::current_selection.profile_column, 1);
    EXPECT_EQ(menu_entries(form_->menuBar()), main_before);
    EXPECT_EQ(menu_entries(w->menuBar()), own_before);
}

TEST_F(RhoplusWindow, AGridClickSwitchesAFrequencyWithOneUndoStepAndInvertsAgain) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    const int id = output::rhoplus_reading_id;
    ASSERT_GT(id, 0);
    const int undo_before = main_window::undo_stack.entry_count;
    const auto mask_flag = [&](int frequency, int which) {
        const auto before = survey_db::read_reading_before(id);
        std::vector<std::int32_t> flags;
        EXPECT_TRUE(before && survey_db::flags_from_mask_bytes(before->mask_bytes,
                                                               before->num_frequencies, flags));
        return flags.at(size_t(frequency) * 2 + size_t(which));
    };
    ASSERT_EQ(mask_flag(1, 0), 1);
    const QString listing_before = w->Text_rhoplus_out->toPlainText();

    // The title row and the "Obs res" column do nothing.
    emit w->Grid_inversion_data->cellClicked(0, 1);
    emit w->Grid_inversion_data->cellClicked(2, 2);
    EXPECT_EQ(main_window::undo_stack.entry_count, undo_before);

    // "Use Res" of the second frequency: stored, one undo step, inverted
    // again without it.
    emit w->Grid_inversion_data->cellClicked(2, 1);
    QApplication::processEvents();
    EXPECT_EQ(mask_flag(1, 0), 0);
    EXPECT_EQ(mask_flag(1, 1), 1);
    EXPECT_EQ(main_window::undo_stack.entry_count, undo_before + 1);
    EXPECT_EQ(output::rhoplus_reading_id, id);
    const auto& x = output::rhoplus_exchange;
    ASSERT_GT(x.row_count, 1);
    EXPECT_EQ(x.rows[1].resistivity_used, 0.0f);
    EXPECT_EQ(x.rows[1].phase_used, 1.0f);
    EXPECT_EQ(w->wdgraph_station[0]->pointSymbols()[1][2], 2);
    EXPECT_FALSE(w->Grid_inversion_data->item(2, 1)->data(Qt::UserRole).toBool());
    EXPECT_NE(w->Text_rhoplus_out->toPlainText(), listing_before);
    expect_shows_station(w, "100");

    // Undo in the main window takes the switch back.
    form_->menu_undo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(mask_flag(1, 0), 1);
    EXPECT_EQ(main_window::undo_stack.entry_count, undo_before);

    // An edit made in the main window (here through the editing core as
    // its commands make them) inverts the station again: the merged record
    // switched off leaves nothing to invert.
    main_window::EditCommand edit;
    edit.doing = QStringLiteral("switching the merged record off");
    edit.recalculate = main_window::Recalculate::None;
    edit.redraw = main_window::redraw_none;
    main_window::run_edit_command(edit, [&] {
        survey_db::ReadingEdit e;
        e.reading_id = id;
        e.use_reading = false;
        return std::vector<survey_db::ReadingEdit>{e};
    });
    QApplication::processEvents();
    EXPECT_EQ(output::rhoplus_exchange.row_count, 0);
    EXPECT_EQ(w->Text_rhoplus_out->toPlainText(), QStringLiteral("No data to invert"));
    EXPECT_EQ(w->Command_rhoplus_log->text(), QStringLiteral("Data"));
    // Closed, the window no longer hears of edits.
    w->Command_done->click();
    EXPECT_FALSE(static_cast<bool>(main_window::reinvert_current_station));
}

// Database > Recalculate > Merged Data leaves the window on its station
// and inverts the recalculated record: station 200's outlier, switched on
// again behind the window's back, now in the average at 32 Hz.
TEST_F(RhoplusWindow, RecalculateInvertsTheStationShownAgain) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    form_->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    expect_shows_station(w, "200");
    // The observed resistivity at the lowest frequency (32 Hz data only).
    const auto lowest = [] {
        const auto& x = output::rhoplus_exchange;
        const RhoplusDataRow* at = &x.rows[0];
        for (int i = 1; i < x.row_count; ++i)
            if (x.rows[static_cast<size_t>(i)].frequency < at->frequency)
                at = &x.rows[static_cast<size_t>(i)];
        return at->resistivity;
    };
    const float before = lowest();
    survey_db::survey_database.exec(
        "UPDATE ReadingsDataTable SET UseReading = 1 WHERE LineNumber = '100N' AND "
        "Station = 200 AND ReductionType = 0");

    form_->menu_Recalculate_merged->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    ASSERT_EQ(output::rhoplus_inversion_window(), w);
    EXPECT_TRUE(w->isVisible());
    expect_shows_station(w, "200");
    EXPECT_NEAR(lowest(), before * 1.1f, before * 1e-3f);  // (0.95 + 1.3 + 1.05) / 3
    EXPECT_TRUE(w->grab().save(
        testenv::screenshot_file(QStringLiteral("rhoplus_window_after_recalculate.png"))));
}

// Edit > Undo inverts the station shown again, as the edit did: after a
// switch in the window's grid, and after a repeat switched off in the main
// window, the window shows the chi, marks and observed data (and, after
// the switch, the listing) of the data as stored again.
TEST_F(RhoplusWindow, UndoInvertsTheStationShownAgain) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    const auto shown = [w] {
        QStringList v{w->Text_rhoplus_target_chi->text(), w->Text_rhoplus_achieved_chi->text()};
        for (int r = 1; r < w->Grid_inversion_data->rowCount(); ++r)
            for (int c : {1, 4}) {
                const QTableWidgetItem* mark = w->Grid_inversion_data->item(r, c);
                v << (mark && mark->data(Qt::UserRole).toBool() ? "on" : "off");
            }
        const auto& x = output::rhoplus_exchange;
        for (int i = 0; i < x.row_count; ++i)
            v << QString::number(x.rows[static_cast<size_t>(i)].resistivity);
        return v.join(QStringLiteral(" | ")).toStdString();
    };
    const auto undo = [this] {
        form_->menu_undo->trigger();
        QApplication::processEvents();
    };

    const std::string before_switch = shown();
    const QString listing = w->Text_rhoplus_out->toPlainText();
    emit w->Grid_inversion_data->cellClicked(3, 1);
    QApplication::processEvents();
    ASSERT_NE(shown(), before_switch);
    undo();
    EXPECT_EQ(shown(), before_switch);
    EXPECT_TRUE(w->Text_rhoplus_out->toPlainText() == listing) << "the listing differs";
    EXPECT_TRUE(
        w->grab().save(testenv::screenshot_file(QStringLiteral("rhoplus_window_after_undo.png"))));

    // Station 200 at 32 Hz in the main window: its first repeat switched.
    form_->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    const int at = form_->Combo_scan_rate->findText(QStringLiteral("32"));
    ASSERT_GE(at, 0);
    form_->Combo_scan_rate->setCurrentIndex(at);
    main_window::Combo_scan_rate_Click();
    QApplication::processEvents();
    expect_shows_station(w, "200");
    const std::string before_edit = shown();
    main_window::Grid_repeats_Click(1, 1);
    QApplication::processEvents();
    ASSERT_NE(shown(), before_edit);
    undo();
    EXPECT_EQ(shown(), before_edit);
    expect_shows_station(w, "200");
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(RhoplusWindow, FailuresAreToldInTheWindowOrAMessage) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);

    // The library cannot be had: the window says so instead of a listing.
    outside::reset_numlib_binding(QStringLiteral("libno_such_numlib.so"));
    w->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    EXPECT_TRUE(w->Text_rhoplus_out->isVisible());
    EXPECT_EQ(w->Command_rhoplus_log->text(), QStringLiteral("Data"));
    EXPECT_TRUE(w->Text_rhoplus_out->toPlainText().startsWith(
        QStringLiteral("The rho+ inversion could not be run: ")));
    EXPECT_TRUE(w->Text_rhoplus_target_chi->text().isEmpty());
    // The observed data are shown without a model.
    EXPECT_GT(w->wdgraph_station[0]->drawnPointCount(), 0);
    EXPECT_TRUE(cell(w, 1, 3).isEmpty());
    EXPECT_FALSE(cell(w, 1, 2).isEmpty());
    outside::reset_numlib_binding();

    // A station file that cannot be written stops the station's run with
    // its message.
    testenv::ReadOnlyFolder lock(line_folder());
    if (!lock.effective()) GTEST_SKIP() << "the folder stays writable here";
    script().message_answers.push_back(outside::vbOK);
    w->HScroll_repeat->setValue(3);
    QApplication::processEvents();
    const auto messages = script().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("An error occured while writing the rhoplus station data file ")));
    EXPECT_EQ(output::rhoplus_exchange.row_count, 0);
    EXPECT_TRUE(w->Text_rhoplus_target_chi->text().isEmpty());
    EXPECT_EQ(output::rhoplus_inversion_running, 0);
}

TEST_F(RhoplusWindow, CreateOccamChecksTheLineFirst) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Command_occam->isEnabled());
    // One enabled frequency: said, and no set-up dialog.
    auto& m = reduction::master_frequencies;
    for (int i = 1; i < m.count; ++i) m.use_flags[size_t(i)] = 0;
    script().message_answers.push_back(outside::vbOK);
    w->Command_occam->click();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              QStringLiteral("There is not enough enabled frequencies to perform a 2D inversion"));
}

// The window on the second station after an inversion, saved for a look
// (run under a virtual X server with QT_QPA_PLATFORM=xcb for the real look).
TEST_F(RhoplusWindow, Screenshot) {
    Form_rhoplus_inversion* w = open_window();
    ASSERT_NE(w, nullptr);
    w->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    const QString file = testenv::screenshot_file(QStringLiteral("rhoplus_inversion.png"));
    ASSERT_TRUE(w->grab().save(file));
    EXPECT_GT(QFile(file).size(), 10000);
    w->Command_rhoplus_log->click();
    ASSERT_TRUE(
        w->grab().save(testenv::screenshot_file(QStringLiteral("rhoplus_inversion_listing.png"))));
}

// A yx station: the window shows the phase rho+ is given, the phase of
// -Zyx, in the first quadrant. The fixture's yx phase is its xy curve less
// 180 degrees, so the observed phases read as the xy curve, and the model
// of a layered earth lies between 0 and 90 degrees. Saved for a look.
TEST_F(RhoplusWindow, AnEyHxStationShowsThePhaseOfMinusZyx) {
    open_survey();
    ASSERT_NO_FATAL_FAILURE(choose_data_type(QStringLiteral("EyHx")));
    form_->Command_invert->click();
    QApplication::processEvents();
    Form_rhoplus_inversion* w = output::rhoplus_inversion_window();
    ASSERT_NE(w, nullptr);
    expect_shows_station(w, "100");

    // Grid row j holds the j-th lowest of the twelve frequencies, fixture
    // index k = 12 - j (0 the highest).
    float low = 90.0f, high = 0.0f;
    for (int j = 1; j <= 12; ++j) {
        SCOPED_TRACE(j);
        const double phase = display_fixture::phase(0, 1, 12 - j);
        EXPECT_EQ(cell(w, j, 5), base::format_number(phase, "0.00"));
        const float model = cell(w, j, 6).toFloat();
        EXPECT_GT(model, 0.0f);
        EXPECT_LT(model, 90.0f);
        low = std::min(low, float(phase));
        high = std::max(high, float(phase));
    }
    // The phase graph's axis spans those phases, not the stored ones.
    const outside::GraphControl* g = w->wdgraph_station[1];
    EXPECT_LT(g->yaxismin, low);
    EXPECT_GT(g->yaxismax, high);
    EXPECT_LT(g->yaxismax, 180.0f);
    EXPECT_TRUE(
        w->grab().save(testenv::screenshot_file(QStringLiteral("rhoplus_inversion_eyhx.png"))));
}

}  // namespace
