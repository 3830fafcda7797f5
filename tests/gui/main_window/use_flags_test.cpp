// The use flags of averages, merged records and repeats, the static-shift
// factor and their undo, through the main window's own controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "display_data/graph_limits.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/undo.h"
#include "main_window_fixture.h"
#include "output/state.h"
#include "outside/graph_control.h"
#include "reduction/state.h"
#include "survey_db/reading_rows.h"
#include "survey_db/sqlite_db.h"

namespace fx = display_fixture;
using display_data::current_selection;
using display_data::profile_data;
using display_data::repeat_graph_data;
using main_window::undo_stack;

namespace {

// Edits flags and the static shift through the real controls of the form, then checks each edit in
// several places: the undo stack, the survey file and the data behind the graphs. The tests share
// one survey built for the suite, and each opens it before touching a control. The program's state
// is global, so the helpers act on whatever station and sample rate are current; the repeat tests
// therefore select station row 2 at 32 Hz before they click a grid cell or read a record id.
class UseFlagsTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_use_flags")); }

    // The same through a connection of its own, as another program sees the file.
    QString quoted_by_fresh_connection(int id, const char* column) const {
        // A second SQLite connection sees committed data only, so an edit left in an open
        // transaction would still read as the old value here.
        survey_db::Database fresh;
        fresh.open(path_, survey_db::Database::Mode::ReadOnly);
        // A column name cannot be bound as a parameter, so it is joined into the text. quote()
        // turns a NULL into the word NULL, which keeps it apart from the null string returned when
        // no row has this id.
        survey_db::Statement st = fresh.prepare(std::string("SELECT quote(") + column +
                                                ") FROM ReadingsDataTable WHERE ID = ?");
        st.bind_all(id);
        return st.step() ? st.get_text(0) : QString();
    }
    // Station 100N 200 at 32 Hz: three repeats.
    void show_repeats_of_second_station() {
        displays::select_current_reading(2);
        const int at = form_->Combo_scan_rate->findText(QStringLiteral("32"));
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_GE(at, 0);
        form_->Combo_scan_rate->setCurrentIndex(at);
        main_window::Combo_scan_rate_Click();
        ASSERT_EQ(repeat_graph_data.repeat_count, 3);
    }
    void click_cell(int row, int column) {
        QTableWidget* grid = form_->Grid_repeats;
        QTableWidgetItem* item = grid->item(row, column);
        ASSERT_NE(item, nullptr);
        // visualItemRect answers in viewport coordinates, so the click has to go to the viewport
        // and not to the grid around it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(item).center());
        QApplication::processEvents();
    }
    bool cell_ticked(int row, int column) const {
        const QPixmap shown =
            form_->Grid_repeats->item(row, column)->data(Qt::DecorationRole).value<QPixmap>();
        // Cache keys match only for copies of the same pixmap, so a tick drawn afresh, however
        // alike, would count as not ticked.
        return shown.cacheKey() == form_->PicChecked->pixmap().cacheKey();
    }
    void undo() {
        form_->menu_undo->trigger();
        QApplication::processEvents();
    }
    // The highest frequency's resistivity of the current station on the
    // profile and on the station graph.
    double profile_resistivity() const {
        const auto& master = reduction::master_frequencies;
        // The profile has one series per master frequency and one point per station. Columns count
        // from 1 and points from 0, hence the minus 1 below.
        const int highest = display_data::master_position(master, 316.2f);
        return form_->wdgraph_Profile[0]->seriesY(
            1, highest)[static_cast<size_t>(current_selection.profile_column - 1)];
    }
    // Here one series runs over the frequencies of a single station, so the frequency is picked by
    // point, not by series.
    double station_resistivity() const { return form_->wdgraph_station[0]->seriesY(1, 1)[11]; }
};

TEST_F(UseFlagsTest, TypingAStaticShiftStoresEachNewValueAndShowsItOnTheGraphs) {
    open_survey();
    EXPECT_EQ(undo_stack.entry_count, 0);  // boxes set by the program are no edits
    const int id = merged_id();
    const QString stored = quoted(id, "ResOffset");
    EXPECT_EQ(form_->Text_static->text(), QStringLiteral("1.00"));
    const double plain = fx::resistivity(0, 1, 0);
    EXPECT_NEAR(profile_resistivity(), plain, 1e-3);

    form_->Text_static->selectAll();
    QTest::keyClick(form_->Text_static, Qt::Key_Delete);  // the empty box: ignored
    QTest::keyClicks(form_->Text_static, QStringLiteral("1.25"));
    QApplication::processEvents();

    // "1" and "1." equal the stored factor; "1.2" and "1.25" are stored.
    ASSERT_EQ(undo_stack.entry_count, 2);
    EXPECT_EQ(undo_stack.entries[1].kind, 3);
    EXPECT_EQ(undo_stack.entries[2].kind, 3);
    EXPECT_EQ(undo_stack.entries[1].reading_id, id);
    // An entry keeps the factor its edit replaced: 1.0 when 1.2 came in, 1.2 when 1.25 did.
    // Undoing from the top therefore takes the survey from 1.25 to 1.2 and then to 1.0.
    EXPECT_FLOAT_EQ(undo_stack.static_shifts[1], 1.0f);
    EXPECT_FLOAT_EQ(undo_stack.static_shifts[2], 1.2f);
    EXPECT_TRUE(form_->menu_undo->isEnabled());
    EXPECT_EQ(quoted_by_fresh_connection(id, "ResOffset").toDouble(), 1.25);
    EXPECT_NEAR(profile_resistivity(), 1.25 * plain, 1e-3);
    EXPECT_NEAR(station_resistivity(), 1.25 * plain, 1e-3);
    EXPECT_TRUE(script().messages().empty());

    undo();
    // 1.2 has no exact binary form, so it is compared as a float; 1.25 is exact and could be
    // compared as a double above.
    EXPECT_FLOAT_EQ(static_cast<float>(quoted(id, "ResOffset").toDouble()), 1.2f);
    undo();
    EXPECT_EQ(quoted_by_fresh_connection(id, "ResOffset"), stored);
    EXPECT_NEAR(profile_resistivity(), plain, 1e-3);
    EXPECT_NEAR(station_resistivity(), plain, 1e-3);
    EXPECT_EQ(form_->Text_static->text(), QStringLiteral("1.00"));
    EXPECT_FALSE(form_->menu_undo->isEnabled());

    // 0, "0." and texts that are no numbers store nothing.
    for (const char* text : {"0", "0.", "-2", "abc", ""}) form_->Text_static->setText(text);
    // The two undos had emptied the stack, so 0 shows that none of the five texts, the negative
    // one included, became an edit.
    EXPECT_EQ(undo_stack.entry_count, 0);
}

TEST_F(UseFlagsTest, MergedUsePhaseIsStoredRecalculatedReinvertedAndUndone) {
    open_survey();
    const int id = merged_id();
    const QString stored = quoted(id, "UsePhase");
    int inversions = 0;
    output::rhoplus_window_open = -1;
    // Replaces the inversion with a counter, so the test sees how often an edit asks for one while
    // the window counts as open.
    main_window::reinvert_current_station = [&] { ++inversions; };

    form_->Check_use_merged[2]->click();  // "Use Phase" off
    QApplication::processEvents();
    EXPECT_EQ(quoted_by_fresh_connection(id, "UsePhase"), QStringLiteral("0"));
    ASSERT_EQ(undo_stack.entry_count, 1);
    EXPECT_EQ(undo_stack.entries[1].kind, 1);
    // The undo entry holds the flag as it was before the click, while the graph data below already
    // hold the new one.
    EXPECT_TRUE(undo_stack.use_flags[1].use_phase);
    EXPECT_FALSE(profile_data.use_phase[static_cast<size_t>(current_selection.profile_column)]);
    EXPECT_FALSE(display_data::station_graph_data.use_phase[1]);
    EXPECT_EQ(inversions, 1);
    EXPECT_EQ(main_window::busy_flag, 0);

    undo();
    EXPECT_EQ(quoted_by_fresh_connection(id, "UsePhase"), stored);
    EXPECT_TRUE(form_->Check_use_merged[2]->isChecked());
    EXPECT_EQ(undo_stack.entry_count, 0);
    output::rhoplus_window_open = 0;
}

TEST_F(UseFlagsTest, ARepeatCellTogglesItsFlagAndTheAverageFollows) {
    open_survey();
    show_repeats_of_second_station();
    // Position 1 holds the average, so repeat n sits at n + 1. Grid row 0 is the title, so repeat
    // 3 is row 3 in the grid but record 4 here.
    const int repeat = repeat_graph_data.record_id[4];  // repeat 3, the x1.05 one
    const int average = repeat_graph_data.record_id[1];
    const QString average_before = quoted(average, "DataBinary");
    const QString res_before = quoted(repeat, "UseResistivity");

    // The title row and the number column are no flags.
    click_cell(0, 2);
    click_cell(3, 0);
    EXPECT_EQ(undo_stack.entry_count, 0);
    // The clicked cell is remembered even when the click changes no flag.
    EXPECT_EQ(main_window::grid_click_cell.row, 3);
    EXPECT_EQ(main_window::grid_click_cell.column, 0);

    ASSERT_TRUE(cell_ticked(3, 2));
    click_cell(3, 2);  // "Res" of repeat 3 off
    EXPECT_FALSE(cell_ticked(3, 2));
    EXPECT_EQ(quoted_by_fresh_connection(repeat, "UseResistivity"), QStringLiteral("0"));
    ASSERT_EQ(undo_stack.entry_count, 1);
    EXPECT_EQ(undo_stack.entries[1].reading_id, repeat);
    // The average's resistivity is now that of repeat 1 alone.
    survey_db::ReadingRow first, avg;
    ASSERT_TRUE(survey_db::read_reading_row(repeat_graph_data.record_id[2], first));
    ASSERT_TRUE(survey_db::read_reading_row(average, avg));
    // The tolerance is one part in a thousand, far below the 5 percent by which repeat 3 differs.
    EXPECT_NEAR(avg.values.value(0, 1), first.values.value(0, 1), 1e-3 * first.values.value(0, 1));

    // Undo from another station brings the station and sample rate back.
    displays::select_current_reading(5);
    ASSERT_EQ(current_selection.station_row, 5);
    undo();
    EXPECT_EQ(current_selection.station_row, 2);
    EXPECT_FLOAT_EQ(current_selection.sample_rate, 32.0f);
    EXPECT_EQ(repeat_graph_data.repeat_count, 3);
    EXPECT_TRUE(cell_ticked(3, 2));
    EXPECT_EQ(quoted_by_fresh_connection(repeat, "UseResistivity"), res_before);
    // Compares the whole stored blob, so undo must bring the average back byte for byte, not
    // merely close to it.
    EXPECT_EQ(quoted(average, "DataBinary"), average_before);
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(UseFlagsTest, AWriteRefusedByTheSurveyChangesNothingAndIsToldOnce) {
    open_survey();
    show_repeats_of_second_station();
    const int average = repeat_graph_data.record_id[1];
    const QString res_before = quoted(average, "UseResistivity");
    ASSERT_TRUE(form_->Check_use_average[1]->isChecked());
    // The file is read with the survey closed, both here and at the end, so the two copies compare
    // like with like. Reopened read-only, the survey then refuses the write.
    survey_db::survey_database.close();
    const QByteArray file = testenv::file_bytes(path_);
    survey_db::survey_database.open(path_, survey_db::Database::Mode::ReadOnly);

    // Queued before the click, because the message is raised while the click is being handled.
    script().message_answers.push_back(outside::vbOK);
    form_->Check_use_average[1]->click();
    QApplication::processEvents();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith(
        QStringLiteral("An error occurred while setting the use flags: ")));
    EXPECT_EQ(undo_stack.entry_count, 0);
    // The failing path must release the flag too; left at -1, it would keep the boxes and the
    // static shift from acting.
    EXPECT_EQ(main_window::busy_flag, 0);
    // The box shows what the survey holds again.
    EXPECT_TRUE(form_->Check_use_average[1]->isChecked());
    EXPECT_TRUE(repeat_graph_data.use_resistivity[1]);
    survey_db::survey_database.close();
    EXPECT_EQ(testenv::file_bytes(path_), file);
}

TEST_F(UseFlagsTest, WhileBusyTheBoxesAndStaticWaitAndTheGridActs) {
    open_survey();
    show_repeats_of_second_station();
    const int merged = merged_id();
    const int average = repeat_graph_data.record_id[1];
    // Joins two columns into one string, so a change to either one shows up in a single
    // comparison.
    const QString merged_flags = quoted(merged, "UseReading") + quoted(merged, "ResOffset");
    const QString average_flags = quoted(average, "UseResistivity");
    main_window::busy_flag = -1;
    form_->Check_use_merged[0]->click();
    form_->Check_use_average[1]->click();
    form_->Text_static->setText(QStringLiteral("3"));
    EXPECT_EQ(undo_stack.entry_count, 0);
    EXPECT_EQ(quoted(merged, "UseReading") + quoted(merged, "ResOffset"), merged_flags);
    EXPECT_EQ(quoted(average, "UseResistivity"), average_flags);

    click_cell(1, 1);  // the grid does not look at the flag
    // This one entry comes from the grid alone, as the three edits above left the count at 0.
    EXPECT_EQ(undo_stack.entry_count, 1);
    EXPECT_FALSE(cell_ticked(1, 1));
    main_window::busy_flag = 0;
}

TEST_F(UseFlagsTest, ScreenshotAfterAnEdit) {
    open_survey();
    show_repeats_of_second_station();
    click_cell(1, 3);  // "Phz" of repeat 1 off
    form_->Text_static->setText(QStringLiteral("2"));
    QApplication::processEvents();
    ASSERT_EQ(undo_stack.entry_count, 2);
    EXPECT_FALSE(cell_ticked(1, 3));
    const QString shot = testenv::screenshot_file(QStringLiteral("main_window_after_edit.png"));
    ASSERT_TRUE(form_->grab().save(shot));
    // Only guards against an empty or nearly empty picture; its content is not compared.
    EXPECT_GT(QFile(shot).size(), 10000);
}

}  // namespace
