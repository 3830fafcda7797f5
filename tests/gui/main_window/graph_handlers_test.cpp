// The graphs' events in the main window, driven through the graph
// controls' signals on the display fixture survey (display_fixture.h):
// the cursor read-out, the select / mask / unmask of profile, repeat and
// station points with what the survey file then holds (read back through a
// connection of the test's own), a click while busy, series that are not
// edited, a write that fails, and a screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "base/number_format.h"
#include "display_data/graph_limits.h"
#include "display_data/profile_data.h"
#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

using display_data::current_selection;
using display_data::profile_data;
using display_data::repeat_graph_data;
using display_data::station_graph_data;
namespace fx = display_fixture;

namespace {

class GraphHandlers : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_graph_handlers")); }

    // The stored row as another program would read it now.
    struct Stored {
        QByteArray mask_blob;
        survey_db::ReadingValues values;
    };
    Stored stored(int id) const {
        Stored out;
        survey_db::Database db;
        db.open(path_, survey_db::Database::Mode::ReadOnly);
        auto st = db.prepare(
            "SELECT NumFrequencies, FreqBinary, DataBinary, MaskBinary FROM ReadingsDataTable "
            "WHERE ID = ?");
        st.bind_all(id);
        if (!st.step()) return out;
        out.mask_blob = st.get_blob(3);
        survey_db::unpack_reading(st.get_int(0), st.get_blob(1), st.get_blob(2), out.mask_blob,
                                  out.values);
        return out;
    }
    // Every ReadingsDataTable row, every column, as bytes in ID order.
    std::vector<QByteArray> table() const {
        std::vector<QByteArray> rows;
        survey_db::Database db;
        db.open(path_, survey_db::Database::Mode::ReadOnly);
        auto st = db.prepare("SELECT * FROM ReadingsDataTable ORDER BY ID");
        while (st.step()) {
            QByteArray row;
            for (int c = 0; c < st.column_count(); ++c)
                row += (st.is_null(c) ? QByteArray("<null>") : st.get_blob(c)) + '|';
            rows.push_back(row);
        }
        return rows;
    }
    void undo() {
        ASSERT_TRUE(form_->menu_undo->isEnabled());
        form_->menu_undo->trigger();
        settle();
    }
    // Flag `flag` of the stored row at frequency `f`, -99 when absent.
    int stored_flag(int id, float f, int flag) const {
        const Stored s = stored(id);
        for (int i = 0; i < s.values.count; ++i)
            if (s.values.frequency(i) == f) return s.values.flag(i, flag);
        return -99;
    }
    static int series_of(float f) {
        return display_data::master_position(reduction::master_frequencies, f);
    }
    void settle() { QApplication::processEvents(); }
};

TEST_F(GraphHandlers, CursorReadOutShowsWhatIsUnderTheCursor) {
    open_survey();
    frame::Form_main& f = *form_;
    auto panels = [&f] {
        QStringList t;
        for (QLabel* p : f.Status_site_map_panels) t << p->text();
        return t;
    };
    emit f.wdgraph_Profile[1]->CursorMoved(1, 0, 0, 0, 0, 0, 250.04f, 45.678f);
    EXPECT_EQ(panels(), (QStringList{"Phase", "250.0", "45.68", ""}));
    emit f.wdgraph_Profile[1]->CursorMoved(1, 0, 0, 0, 0, 1, 250.04f, 45.678f);
    EXPECT_EQ(panels(), (QStringList{"Phase", "", "", ""}));
    emit f.wdgraph_raw_data[0]->CursorMoved(0, 0, 0, 0, 0, 0, 17.78f, 123.456f);
    EXPECT_EQ(panels(), (QStringList{"Resistivity", "17.7800", "123.46", ""}));
    emit f.wdgraph_station[1]->CursorMoved(1, 0, 0, 0, 0, 0, 0.5623f, 61.0f);
    EXPECT_EQ(panels(), (QStringList{"Phase", "0.5623", "61.00", ""}));
}

TEST_F(GraphHandlers, ProfilePointSelectsThenMasksThenUnmasks) {
    open_survey();
    frame::Form_main& f = *form_;
    ASSERT_EQ(current_selection.station_row, 1);
    const int s = series_of(316.2f);
    ASSERT_GT(s, 0);
    outside::GraphControl& phase = *f.wdgraph_Profile[1];

    // First click, station 200 of the line: it becomes current.
    emit phase.PointClicked(1, 1, s, 2);
    settle();
    EXPECT_EQ(current_selection.station_row, 2);
    EXPECT_EQ(f.Text_frequency->text(), "316.2000");
    EXPECT_EQ(f.Status_site_map_panels[3]->text(), "316.2000");
    EXPECT_EQ(phase.pointSymbols()[static_cast<size_t>(s)][2], display_data::profile_marker(s));
    const int merged = profile_data.merged_ids[2];
    const Stored before = stored(merged);
    ASSERT_EQ(stored_flag(merged, 316.2f, 2), 1);

    // Second click on the same point: masked, marker 2, stored at once.
    emit phase.PointClicked(1, 1, s, 2);
    settle();
    EXPECT_EQ(current_selection.station_row, 2);
    EXPECT_EQ(profile_data.mask[2][static_cast<size_t>(s)][2], 0);
    EXPECT_EQ(phase.pointSymbols()[static_cast<size_t>(s)][2], 2);
    EXPECT_EQ(f.wdgraph_Profile[0]->pointSymbols()[static_cast<size_t>(s)][2],
              display_data::profile_marker(s));
    EXPECT_EQ(stored_flag(merged, 316.2f, 2), 0);
    EXPECT_EQ(stored_flag(merged, 316.2f, 1), 1);
    EXPECT_TRUE(f.Option_outlier[1]->isChecked());
    // The station graphs were built again from the stored record.
    EXPECT_EQ(station_graph_data.point_mask[2][1][12], 0);

    // A click at another frequency of the current station does nothing.
    const int other = series_of(100.0f);
    emit phase.PointClicked(1, 1, other, 2);
    settle();
    EXPECT_EQ(f.Text_frequency->text(), "316.2000");
    EXPECT_EQ(profile_data.mask[2][static_cast<size_t>(other)][2], 1);

    // Third click: back to the frequency's marker, the stored mask as before.
    emit phase.PointClicked(1, 1, s, 2);
    settle();
    EXPECT_EQ(phase.pointSymbols()[static_cast<size_t>(s)][2], display_data::profile_marker(s));
    EXPECT_EQ(stored(merged).mask_blob, before.mask_blob);
    EXPECT_EQ(main_window::undo_stack.entry_count, 2);
    EXPECT_EQ(main_window::undo_stack.entries[2].reading_id, merged);
    EXPECT_TRUE(script().messages().empty());
}

// Station 200 of line 100N has three repeats at 32 Hz; the one of event 1
// is switched off, so the average is that of events 0 (x 0.95) and 2 (x 1.05).
class RepeatPoints : public GraphHandlers {
  protected:
    void SetUp() override {
        GraphHandlers::SetUp();
        open_survey();
        emit form_->wdgraph_Profile[0]->PointClicked(0, 1, series_of(0.5623f), 2);
        settle();
        ASSERT_EQ(current_selection.station_row, 2);
        ASSERT_FLOAT_EQ(current_selection.sample_rate, 32.0f);
        ASSERT_EQ(repeat_graph_data.repeat_count, 3);
    }
    // Point 1 is the lowest frequency, 0.5623 Hz (k = 11).
    static double curve() { return fx::resistivity(0, 2, 11); }
};

TEST_F(RepeatPoints, AClickTogglesStoresRecalculatesAndIsUndone) {
    frame::Form_main& f = *form_;
    const int repeat = repeat_graph_data.record_id[2];  // event 0
    const int average = repeat_graph_data.record_id[1];
    ASSERT_NEAR(repeat_graph_data.resistivity_grid[1][1], curve(), curve() * 1e-4);
    const auto original = table();
    const QByteArray original_mask = stored(repeat).mask_blob;
    const auto& undo_stack = main_window::undo_stack;
    ASSERT_EQ(undo_stack.entry_count, 0);

    emit f.wdgraph_raw_data[0]->PointClicked(0, 2, 1, 1);
    settle();
    EXPECT_EQ(f.Label_raw_graph->text(), "Repeat 1");
    EXPECT_EQ(f.Text_event->text(), "0");
    EXPECT_TRUE(f.Text_file->text().endsWith(".edi")) << f.Text_file->text().toStdString();
    EXPECT_EQ(f.Text_frequency->text(), "0.5623");
    EXPECT_TRUE(f.Option_outlier[0]->isChecked());
    EXPECT_EQ(repeat_graph_data.point_mask[1][2][1], 0);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][1], 2);
    EXPECT_EQ(main_window::busy_flag, 0);
    // One undo entry, the repeat's mask as it was.
    ASSERT_EQ(undo_stack.entry_count, 1);
    EXPECT_EQ(undo_stack.entries[1].reading_id, repeat);
    EXPECT_EQ(undo_stack.entries[1].kind, 2);
    EXPECT_EQ(undo_stack.masks[1] + '\0', original_mask);
    // Stored, and the average now that of event 2 alone.
    EXPECT_EQ(stored_flag(repeat, 0.5623f, 1), 0);
    EXPECT_EQ(stored_flag(repeat, 0.5623f, 2), 1);
    EXPECT_NEAR(repeat_graph_data.resistivity_grid[1][1], curve() * 1.05, curve() * 1e-4);
    EXPECT_NEAR(stored(average).values.value(0, 1), curve() * 1.05, curve() * 1e-4);

    // Again: used, the average back to the two repeats.
    emit f.wdgraph_raw_data[0]->PointClicked(0, 2, 1, 1);
    settle();
    EXPECT_EQ(stored_flag(repeat, 0.5623f, 1), 1);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][1], 1);
    EXPECT_NEAR(repeat_graph_data.resistivity_grid[1][1], curve(), curve() * 1e-4);

    // The average (slot 1) toggles its own flag.
    emit f.wdgraph_raw_data[1]->PointClicked(1, 1, 1, 1);
    settle();
    EXPECT_EQ(f.Label_raw_graph->text(), "Average");
    EXPECT_TRUE(f.Text_event->text().isEmpty() || f.Text_event->text() == "0");
    EXPECT_TRUE(f.Text_file->text().isEmpty());
    EXPECT_EQ(stored_flag(average, 0.5623f, 2), 0);
    EXPECT_EQ(repeat_graph_data.point_mask[2][1][1], 0);
    EXPECT_EQ(undo_stack.entry_count, 3);

    // Undo, newest first: the average's own flag, then the repeat twice.
    undo();
    EXPECT_EQ(stored_flag(average, 0.5623f, 2), 1);
    EXPECT_EQ(repeat_graph_data.point_mask[2][1][1], 1);
    undo();
    EXPECT_EQ(stored_flag(repeat, 0.5623f, 1), 0);
    EXPECT_NEAR(repeat_graph_data.resistivity_grid[1][1], curve() * 1.05, curve() * 1e-4);
    undo();
    EXPECT_EQ(undo_stack.entry_count, 0);
    EXPECT_FALSE(f.menu_undo->isEnabled());
    // Every row and column of the readings as before the first click.
    EXPECT_EQ(table(), original);
    EXPECT_EQ(repeat_graph_data.point_mask[1][2][1], 1);
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(RepeatPoints, AClickWhileBusyOnlyUpdatesTheTexts) {
    frame::Form_main& f = *form_;
    const int repeat = repeat_graph_data.record_id[4];  // event 2
    const Stored before = stored(repeat);
    main_window::busy_flag = -1;
    emit f.wdgraph_raw_data[0]->PointClicked(0, 4, 1, 3);
    settle();
    EXPECT_EQ(f.Label_raw_graph->text(), "Repeat 3");
    EXPECT_EQ(f.Text_event->text(), "2");
    EXPECT_EQ(f.Text_frequency->text(), "1.7780");
    EXPECT_EQ(repeat_graph_data.point_mask[1][4][3], 1);
    EXPECT_EQ(stored(repeat).mask_blob, before.mask_blob);
    EXPECT_EQ(main_window::busy_flag, -1);
    EXPECT_EQ(main_window::undo_stack.entry_count, 0);
    main_window::busy_flag = 0;
}

TEST_F(RepeatPoints, AFailedWriteLeavesSurveyAndGraphsAsTheyWere) {
    frame::Form_main& f = *form_;
    const int repeat = repeat_graph_data.record_id[2];
    const Stored before = stored(repeat);
    survey_db::survey_database.exec("PRAGMA query_only = 1");
    script().message_answers.push_back(outside::vbOK);
    emit f.wdgraph_raw_data[0]->PointClicked(0, 2, 1, 1);
    settle();
    survey_db::survey_database.exec("PRAGMA query_only = 0");
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith("An error occurred while setting the flag: "))
        << script().messages()[0].toStdString();
    EXPECT_EQ(stored(repeat).mask_blob, before.mask_blob);
    EXPECT_EQ(repeat_graph_data.point_mask[1][2][1], 1);
    EXPECT_EQ(repeat_graph_data.resistivity_symbols[2][1], 1);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][1], 1);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(main_window::undo_stack.entry_count, 0);
}

TEST_F(RepeatPoints, StationAverageOfAnotherRateLoadsItsRepeatsThenToggles) {
    frame::Form_main& f = *form_;
    auto& s = station_graph_data;
    int fast = 0;
    for (int k = 2; k <= s.slot_count; ++k)
        if (s.sample_rate[static_cast<size_t>(k)] == 1024.0f) fast = k;
    ASSERT_GT(fast, 1);
    const int average = s.record_id[static_cast<size_t>(fast)];
    outside::GraphControl& res = *f.wdgraph_station[0];

    // First click: the 1024 Hz repeats come up, the frequency is shown.
    emit res.PointClicked(0, fast, 1, 2);
    settle();
    EXPECT_EQ(f.Label_station_graph->text(), "Averaged data for 1024");
    EXPECT_FLOAT_EQ(current_selection.sample_rate, 1024.0f);
    EXPECT_FLOAT_EQ(repeat_graph_data.resistivity_grid[0][1], 10.0f);  // its lowest
    const QString shown = base::format_number(s.resistivity_grid[2 * fast - 2][2], "0.0000");
    EXPECT_EQ(f.Text_frequency->text(), shown);
    EXPECT_EQ(s.point_mask[1][static_cast<size_t>(fast)][2], 1);

    // Second click: toggled and stored, the average's graphs drawn again.
    emit res.PointClicked(0, fast, 1, 2);
    settle();
    EXPECT_EQ(s.point_mask[1][static_cast<size_t>(fast)][2], 0);
    EXPECT_EQ(res.pointSymbols()[static_cast<size_t>(fast)][2], 2);
    EXPECT_EQ(stored(average).values.flag(1, 1), 0);
    EXPECT_EQ(repeat_graph_data.point_mask[1][1][2], 0);  // the average's slot shows it
    EXPECT_EQ(f.Label_station_graph->text(), "Averaged data for 1024");
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(RepeatPoints, StationMergedPointTogglesAndTheProfileFollows) {
    frame::Form_main& f = *form_;
    const int merged = station_graph_data.record_id[1];
    const int column = current_selection.profile_column;
    const int s = series_of(316.2f);
    const int point = station_graph_data.max_frequency_count;  // its highest frequency
    ASSERT_FLOAT_EQ(station_graph_data.resistivity_grid[0][static_cast<size_t>(point)], 316.2f);
    for (int click = 0; click < 2; ++click) {
        emit f.wdgraph_station[1]->PointClicked(1, 1, 1, point);
        settle();
    }
    EXPECT_EQ(f.Label_station_graph->text(), "Merged data");
    EXPECT_TRUE(f.Text_event->text().isEmpty());
    EXPECT_EQ(stored_flag(merged, 316.2f, 2), 0);
    EXPECT_EQ(f.wdgraph_station[1]->pointSymbols()[1][static_cast<size_t>(point)], 2);
    // The merged record recalculated keeps its mask, and the profile shows it.
    EXPECT_EQ(profile_data.mask[2][static_cast<size_t>(s)][static_cast<size_t>(column)], 0);
    EXPECT_EQ(main_window::undo_stack.entry_count, 1);
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(GraphHandlers, NeighbourSeriesAreNamedNotEdited) {
    open_survey();
    frame::Form_main& f = *form_;
    f.Check_multi_station->click();
    settle();
    auto& s = station_graph_data;
    ASSERT_GE(s.neighbour_count, 1);
    const int id = s.record_id[2];
    const Stored before = stored(id);
    const double station =
        display_data::station_cache.station_values[static_cast<size_t>(s.neighbour_rows[1])];
    for (int click = 0; click < 2; ++click) {
        emit f.wdgraph_station[1]->PointClicked(1, 2, 1, 1);
        settle();
    }
    EXPECT_EQ(f.Label_station_graph->text(), "Merged for " + base::str_number(station));
    EXPECT_TRUE(f.Option_outlier[1]->isChecked());
    EXPECT_EQ(s.point_mask[2][2][1], 1);
    EXPECT_EQ(stored(id).mask_blob, before.mask_blob);
}

TEST_F(GraphHandlers, ScreenshotWithAMaskedPointAndTheReadOut) {
    open_survey();
    frame::Form_main& f = *form_;
    f.resize(1600, 1000);
    settle();
    const int s = series_of(31.62f);
    outside::GraphControl& res = *f.wdgraph_Profile[0];
    emit res.PointClicked(0, 1, s, 3);
    emit res.PointClicked(0, 1, s, 3);
    settle();
    ASSERT_EQ(res.pointSymbols()[static_cast<size_t>(s)][3], 2);
    // And the station's one repeat at its third frequency.
    emit f.wdgraph_raw_data[0]->PointClicked(0, 2, 1, 3);
    settle();
    ASSERT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][3], 2);
    emit res.CursorMoved(0, 0, 0, 0, 0, 0, 300.0f, 151.2f);
    settle();
    const QString file = testenv::screenshot_file(QStringLiteral("main_window_masked_point.png"));
    ASSERT_TRUE(f.grab().save(file));
    EXPECT_GT(QFile(file).size(), 10000);
}

}  // namespace
