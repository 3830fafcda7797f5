// The two menu commands, offscreen.
#include "gui/reduction/menu_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "gui/reduction/form_frequency.h"
#include "gui_test_env.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"

using namespace reduction;

namespace {

class MenuCommands : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        reset_reduction_state();
        reduction_test::open_new_survey(QStringLiteral("menus.mdb"));
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        reset_reduction_state();
        ScriptedDialogs::TearDown();
    }
};

}  // namespace

TEST_F(MenuCommands, SelectFrequenciesSavesReloadsAndRedraws) {
    reduction_test::add_frequency_row(0, {1, 10, 100}, {1, 1, 1});
    create_frequency_lists();
    int redraws = 0;
    // The dialog is modal: switch 10 Hz off and save from inside its loop.
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<Form_frequency*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->Grid_frequencies_Click(1, 2);
        f->Command_save_changes_Click();
        f->Command_done_Click();
    });
    menu_thresholds_Click(nullptr, [&] { ++redraws; });
    EXPECT_TRUE(frequencies_changed);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(master_frequencies.use_flags, (std::vector<int32_t>{1, 0, 1}));

    // No reference type on screen, or none with a list: no dialog at all.
    for (int type : {-1, 2}) {
        shown_reference_type = [type] { return type; };
        menu_thresholds_Click(nullptr, [&] { ++redraws; });
        EXPECT_EQ(redraws, 1);
    }
}

TEST_F(MenuCommands, RecalculateStoresTheReducedRecords) {
    reduction_test::RawReading r;
    r.values.resize(2);
    r.values.frequency(0) = 1;
    r.values.frequency(1) = 2;
    reduction_test::store_raw(r);
    menu_Recalculate_merged_Click(nullptr);
    EXPECT_GT(reduction_test::row_id(-1, 1, 100, 32), 0);
    EXPECT_GT(reduction_test::row_id(-1, 2, 100, 0), 0);
}

// A record that cannot be stored is told with the engine's reason, the
// same failure of many records once with their number.
TEST_F(MenuCommands, RecalculateTellsEachFailureOnce) {
    for (double station : {100.0, 150.0}) {
        reduction_test::RawReading r;
        r.station = station;
        r.values.resize(2);
        r.values.frequency(0) = 1;
        r.values.frequency(1) = 2;
        reduction_test::store_raw(r);
    }
    survey_db::survey_database.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON ReadingsDataTable WHEN NEW.ReductionType = 1 "
        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END");
    script().message_answers = {outside::vbOK, outside::vbOK};
    menu_Recalculate_merged_Click(nullptr);
    EXPECT_EQ(script().messages(),
              (std::vector<QString>{"An error occurred while calculating the average data: the "
                                    "disk refused the write (2 records)"}));
}

// A repeat whose NumFrequencies disagrees with its blobs is left out of its
// average and named as the window shows it (line, station, component,
// event and sample rate), its ID last; the damaged readings of every group
// in one message, as the user sees it (a screenshot of the box in
// build/screenshots).
TEST_F(MenuCommands, RecalculateNamesTheDamagedReadingsItLeftOut) {
    std::vector<int> damaged;
    for (double station : {100.0, 150.0})
        for (int event : {1, 2, 3}) {
            reduction_test::RawReading r;
            r.station = station;
            r.event = event;
            r.values.resize(2);
            r.values.frequency(0) = 1;
            r.values.frequency(1) = 2;
            r.values.value(0, 1) = r.values.value(1, 1) = event == 3 ? 900.0f : 10.0f * event;
            const int id = reduction_test::store_raw(r);
            if (event == 3) damaged.push_back(id);
        }
    for (int id : damaged)
        survey_db::survey_database.exec(
            "UPDATE ReadingsDataTable SET NumFrequencies = 0 WHERE ID = " + std::to_string(id));
    const QString told =
        QStringLiteral(
            "An error occurred while calculating the average data: the frequency count is smaller "
            "than the stored values hold, left out (2 readings): line 1000N, station 100, ExHy, "
            "event 3 at 32 Hz (reading %1); line 1000N, station 150, ExHy, event 3 at 32 Hz "
            "(reading %2)")
            .arg(damaged[0])
            .arg(damaged[1]);
    // Words of the program's users only.
    EXPECT_FALSE(told.contains(QLatin1String("blob"), Qt::CaseInsensitive));

    script().message_answers = {outside::vbOK};
    menu_Recalculate_merged_Click(nullptr);
    EXPECT_EQ(script().messages(), std::vector<QString>{told});
    for (double station : {100.0, 150.0}) {
        survey_db::ReadingRow average;
        ASSERT_TRUE(
            survey_db::read_reading_row(reduction_test::row_id(-1, 1, station, 32), average));
        EXPECT_FLOAT_EQ(average.values.value(1, 1), 15.0f);
    }

    // The box itself, unscripted.
    const QString shown =
        testenv::answer_real_message_box([] { menu_Recalculate_merged_Click(nullptr); },
                                         QStringLiteral("recalculate_damaged_readings.png"));
    EXPECT_EQ(shown, told);
}
