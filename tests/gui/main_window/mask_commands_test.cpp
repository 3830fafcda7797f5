// The mask buttons and the outlier clipping of the main window's repeats
// panel, clicked on the fixture survey: what the survey file holds
// afterwards (read through a connection of the test's own), the undo
// entries, the recalculated average, undo of a clip step by step, and
// writes the survey refuses.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <vector>

#include "display_data/outlier_clipping.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "survey_db/reading_rows.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

using display_data::repeat_graph_data;

namespace {

// Station 100N 200, the fixture's station with repeats at 32 Hz.
constexpr int kRepeatStationRow = 2;

// The rows of one averaging group, read from the file.
struct Row {
    int id = 0;
    int n = 0;
    QByteArray mask, data;
};

class MaskCommandsTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_mask_commands")); }

    // SQL on the copied survey before the window opens it.
    void change_survey(const char* sql) {
        survey_db::Database db;
        db.open(path_);
        db.exec(sql);
    }

    // The ExHy readings of a station and sample rate of line 100N with
    // reduction type `type` (0 repeats by EventNumber, 1 averages), read
    // through a connection of the test's own.
    std::vector<Row> rows(double station, float rate, int type) const {
        survey_db::Database db;
        db.open(path_, survey_db::Database::Mode::ReadOnly);
        auto st = db.prepare(
            "SELECT ID, NumFrequencies, MaskBinary, DataBinary FROM ReadingsDataTable "
            "WHERE LineNumber = '100N' AND Station = ? AND SampleRate = ? AND DataType = 'ExHy' "
            "AND ReductionType = ? ORDER BY EventNumber, ID");
        st.bind_all(station, rate, type);
        std::vector<Row> out;
        while (st.step())
            out.push_back({st.get_int(0), st.get_int(1), st.get_blob(2), st.get_blob(3)});
        return out;
    }
    std::vector<Row> repeats() const { return rows(200.0, 32.0f, 0); }
    Row average() const {
        const auto a = rows(200.0, 32.0f, 1);
        return a.empty() ? Row{} : a.front();
    }

    // Flag `flag` (1, 2) of frequency i of a stored mask blob.
    static std::int32_t flag(const QByteArray& mask, int i, int flag) {
        std::int32_t v = 0;
        std::memcpy(&v, mask.constData() + 8 * i + 4 * (flag - 1), 4);
        return v;
    }

    void show_repeat_station() {
        displays::select_current_reading(kRepeatStationRow);
        QApplication::processEvents();
        ASSERT_EQ(display_data::current_selection.sample_rate, 32.0f);
    }

    const main_window::UndoStack& undo() const { return main_window::undo_stack; }
};

TEST_F(MaskCommandsTest, AMaskButtonRewritesTheChangedRepeatsOnce) {
    open_survey();
    show_repeat_station();
    frame::Form_main& f = *form_;
    const std::vector<Row> before = repeats();
    const Row average_before = average();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[0].n, 7);

    // Not a frequency: nothing happens, nothing is said.
    f.Text_frequency->setText(QStringLiteral("abc"));
    f.Command_clear_frequencies[0]->click();
    EXPECT_EQ(undo().entry_count, 0);

    // "f <=" 1.778 Hz on the phases: the three lowest frequencies.
    f.Text_frequency->setText(QStringLiteral("1.778"));
    f.Option_outlier[1]->click();
    f.Command_clear_frequencies[0]->click();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(main_window::busy_flag, 0);

    const std::vector<Row> after = repeats();
    ASSERT_EQ(after.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(after[r].mask.size(), 7 * 8 + 1);
        EXPECT_EQ(after[r].mask.back(), '\0');
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(flag(after[r].mask, i, 1), 1) << i;
            EXPECT_EQ(flag(after[r].mask, i, 2), i < 3 ? 0 : 1) << i;
        }
        // One entry per repeat, in the order they were written.
        const auto& e = undo().entries[r + 1];
        EXPECT_EQ(e.reading_id, before[r].id);
        EXPECT_EQ(e.kind, 2);
        EXPECT_EQ(undo().masks[static_cast<size_t>(e.position)], before[r].mask.left(56));
    }
    EXPECT_EQ(undo().entry_count, 3);
    EXPECT_TRUE(f.menu_undo->isEnabled());
    // The average was computed again from the masked phases, and the
    // repeat graphs mark them.
    EXPECT_NE(average().data, average_before.data);
    EXPECT_EQ(f.wdgraph_raw_data[1]->pointSymbols()[2][1], 2);
    EXPECT_EQ(f.wdgraph_raw_data[1]->pointSymbols()[2][4], 1);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][1], 1);

    // The same click again changes nothing: nothing written, nothing pushed.
    survey_db::Database watch;
    watch.open(path_, survey_db::Database::Mode::ReadOnly);
    auto version = [&] {
        auto st = watch.prepare("PRAGMA data_version");
        st.step();
        return st.get_int(0);
    };
    const int v = version();
    f.Command_clear_frequencies[0]->click();
    QApplication::processEvents();
    EXPECT_EQ(version(), v);
    EXPECT_EQ(undo().entry_count, 3);

    // "Reset All" with "All": every flag back, one entry per repeat more.
    f.Option_outlier[2]->click();
    f.Command_clear_frequencies[6]->click();
    QApplication::processEvents();
    EXPECT_NE(version(), v);
    EXPECT_EQ(undo().entry_count, 6);
    const std::vector<Row> reset = repeats();
    for (size_t r = 0; r < 3; ++r) EXPECT_EQ(reset[r].mask, before[r].mask) << r;
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(MaskCommandsTest, WithoutRepeatsTheAverageItselfIsMasked) {
    // Station 100N 100 at 1024 Hz keeps an imported average and no repeat.
    change_survey(
        "DELETE FROM ReadingsDataTable WHERE LineNumber = '100N' AND Station = 100 AND "
        "SampleRate = 1024 AND ReductionType = 1;"
        "UPDATE ReadingsDataTable SET ReductionType = 1 WHERE LineNumber = '100N' AND "
        "Station = 100 AND SampleRate = 1024");
    open_survey();
    frame::Form_main& f = *form_;
    ASSERT_EQ(f.Combo_scan_rate->itemText(1), "1024");
    f.Combo_scan_rate->setCurrentIndex(1);
    main_window::Combo_scan_rate_Click();
    QApplication::processEvents();
    ASSERT_EQ(repeat_graph_data.repeat_count, 0);
    const std::vector<Row> before = rows(100.0, 1024.0f, 1);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(repeat_graph_data.record_id[1], before[0].id);
    const std::vector<Row> merged_before = rows(100.0, 0.0f, 2);

    // "f =" 316.2 Hz, both flags: the highest frequency of the reading.
    f.Text_frequency->setText(QStringLiteral("316.2"));
    f.Command_clear_frequencies[2]->click();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    const Row after = rows(100.0, 1024.0f, 1).at(0);
    const int last = after.n - 1;
    EXPECT_EQ(flag(after.mask, last, 1), 0);
    EXPECT_EQ(flag(after.mask, last, 2), 0);
    EXPECT_EQ(flag(after.mask, last - 1, 1), 1);
    EXPECT_EQ(undo().entry_count, 1);
    EXPECT_EQ(undo().entries[1].reading_id, before[0].id);
    // The merge was computed again without the masked values.
    EXPECT_NE(rows(100.0, 0.0f, 2).at(0).data, merged_before.at(0).data);
}

TEST_F(MaskCommandsTest, AClipOverFiveRepeatsTakesFiveUndoSteps) {
    // Five repeats, all in use: the fixture's three and two more with the
    // first one's values scaled by 0.8 and 1.2.
    change_survey(
        "UPDATE ReadingsDataTable SET UseReading = -1 WHERE LineNumber = '100N' AND "
        "Station = 200 AND SampleRate = 32 AND ReductionType = 0");
    {
        survey_db::survey_database.open(path_);
        const int first = repeats().at(0).id;
        survey_db::ReadingRow row;
        ASSERT_TRUE(survey_db::read_reading_row(first, row));
        for (const float scale : {0.8f, 1.2f}) {
            survey_db::ReadingRow copy = row;
            copy.ID = 0;
            copy.EventNumber = scale < 1.0f ? 3 : 4;
            for (int i = 0; i < copy.values.count; ++i) copy.values.value(i, 1) *= scale;
            survey_db::insert_reading_row(copy);
        }
        survey_db::survey_database.close();
    }
    open_survey();
    show_repeat_station();
    frame::Form_main& f = *form_;
    ASSERT_EQ(repeat_graph_data.repeat_count, 5);
    // The average as the five repeats give it.
    displays::recalculate_current_average();
    const Row average_before = average();
    const std::vector<Row> before = repeats();
    ASSERT_EQ(before.size(), 5u);

    // "Top" with 5 over five repeats: told, nothing changes.
    f.Text_outliers->setText(QStringLiteral("5"));
    script().message_answers.push_back(outside::vbOK);
    f.Command_outliers[0]->click();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0], display_data::kNotEnoughValuesMessage);
    EXPECT_EQ(undo().entry_count, 0);

    // "Both" with 2 on the resistivities: the repeats scaled 0.76 and 0.95
    // (the new 0.8 one and the first) and 1.14 and 1.3 go at every
    // frequency; the third (1.05) stays.
    f.Text_outliers->setText(QStringLiteral("2"));
    f.Option_outlier[0]->click();
    f.Command_outliers[2]->click();
    QApplication::processEvents();
    ASSERT_EQ(script().messages().size(), 1u);
    const std::vector<Row> clipped = repeats();
    for (size_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(flag(clipped[r].mask, i, 1), r == 2 ? 1 : 0) << i;
            EXPECT_EQ(flag(clipped[r].mask, i, 2), 1) << i;
        }
        EXPECT_EQ(undo().entries[r + 1].reading_id, before[r].id);
    }
    ASSERT_EQ(undo().entry_count, 5);
    std::vector<QByteArray> averages{average().data};
    EXPECT_NE(averages[0], average_before.data);

    // Undo brings the repeats back from the last written one, the average
    // computed again each time: it changes with every repeat that was
    // clipped and stays with the third, which was not.
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        f.menu_undo->trigger();
        QApplication::processEvents();
        const size_t back = static_cast<size_t>(5 - step);
        EXPECT_EQ(repeats()[back].mask, before[back].mask);
        averages.push_back(average().data);
        if (back == 2)
            EXPECT_EQ(averages[step], averages[step - 1]);
        else
            EXPECT_NE(averages[step], averages[step - 1]);
        EXPECT_EQ(display_data::current_selection.station_row, kRepeatStationRow);
    }
    EXPECT_EQ(averages.back(), average_before.data);
    EXPECT_EQ(undo().entry_count, 0);
    EXPECT_FALSE(f.menu_undo->isEnabled());
    EXPECT_EQ(script().messages().size(), 1u);
}

TEST_F(MaskCommandsTest, AWriteTheSurveyRefusesLeavesItAsItWas) {
    open_survey();
    show_repeat_station();
    frame::Form_main& f = *form_;

    // The survey turned read-only under the command.
    survey_db::survey_database.exec("PRAGMA query_only = ON");
    const QByteArray file = testenv::file_bytes(path_);
    f.Text_frequency->setText(QStringLiteral("1000"));
    script().message_answers.push_back(outside::vbOK);
    f.Command_clear_frequencies[0]->click();
    QApplication::processEvents();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith(
        QStringLiteral("An error occurred while clearing the frequencies: ")));
    EXPECT_EQ(testenv::file_bytes(path_), file);
    EXPECT_EQ(undo().entry_count, 0);
    EXPECT_EQ(main_window::busy_flag, 0);
    // The graphs show what the survey holds.
    EXPECT_EQ(repeat_graph_data.point_mask[1][2][1], 1);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[2][1], 1);

    // The survey closed under the clip.
    survey_db::survey_database.exec("PRAGMA query_only = OFF");
    survey_db::survey_database.close();
    const QByteArray closed = testenv::file_bytes(path_);
    f.Text_outliers->setText(QStringLiteral("1"));
    script().message_answers.push_back(outside::vbOK);
    f.Command_outliers[0]->click();
    QApplication::processEvents();
    ASSERT_EQ(script().messages().size(), 2u);
    EXPECT_TRUE(script().messages()[1].startsWith(
        QStringLiteral("An error occurred while clipping the outliers: ")));
    EXPECT_EQ(testenv::file_bytes(path_), closed);
    EXPECT_EQ(undo().entry_count, 0);
    for (int slot = 2; slot <= 4; ++slot)
        for (int p = 1; p <= 7; ++p) EXPECT_EQ(repeat_graph_data.point_mask[1][slot][p], 1);
}

TEST_F(MaskCommandsTest, ScreenshotAfterAMaskAndAClip) {
    open_survey();
    show_repeat_station();
    frame::Form_main& f = *form_;
    // The phases at and below 1.778 Hz masked, then the largest
    // resistivity of the two repeats in use clipped at every frequency.
    f.Text_frequency->setText(QStringLiteral("1.778"));
    f.Option_outlier[1]->click();
    f.Command_clear_frequencies[0]->click();
    f.Text_outliers->setText(QStringLiteral("1"));
    f.Option_outlier[0]->click();
    f.Command_outliers[0]->click();
    QApplication::processEvents();
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(undo().entry_count, 6);
    EXPECT_EQ(f.wdgraph_raw_data[0]->pointSymbols()[4][1], 2);  // the third repeat
    const QString shot = testenv::screenshot_file(QStringLiteral("main_window_mask_and_clip.png"));
    ASSERT_TRUE(f.grab().save(shot));
    EXPECT_GT(QFile(shot).size(), 10000);
}

}  // namespace
