// The way every editing command runs: one transaction, undo entries only
// after the commit, one message on a failure; and Edit > Undo.
#include "gui/main_window/edit_command.h"

#include <QAction>

#include "display_data/state.h"
#include "gui/main_window/undo.h"
#include "main_window_fixture.h"
#include "survey_db/reading_rows.h"
#include "survey_db/sqlite_db.h"

using display_data::current_selection;
using main_window::undo_stack;

namespace {

// Each test opens the survey and then drives run_edit_command or the undo stack directly. The
// checks compare three things that must agree after each step: the stored column as quoted text,
// the undo entry count and the messages shown.
class EditCommandTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_edit_command")); }

    // The text in doing is woven into the failure message, so this command reports "An error
    // occurred while setting the flag: " followed by the cause. The edits themselves come from the
    // callback each test passes.
    static main_window::EditCommand use_flag_command() {
        main_window::EditCommand c;
        c.doing = QStringLiteral("setting the flag");
        c.recalculate = main_window::Recalculate::Merged;
        return c;
    }
    // Only use_phase is assigned, so the edit names one column of one reading and leaves its other
    // fields at their defaults.
    static survey_db::ReadingEdit phase_off(int id) {
        survey_db::ReadingEdit e;
        e.reading_id = id;
        e.use_phase = false;
        return e;
    }
};

TEST_F(EditCommandTest, ACommittedEditIsUndoneByteForByte) {
    open_survey();
    const int id = merged_id();
    ASSERT_GT(id, 0);
    // Taken before the edit, because the undo is judged against the exact stored text and not
    // against a flag value that merely means the same.
    const QString stored = quoted(id, "UsePhase");
    ASSERT_FALSE(form_->menu_undo->isEnabled());

    EXPECT_TRUE(main_window::run_edit_command(
        use_flag_command(), [&] { return std::vector<survey_db::ReadingEdit>{phase_off(id)}; }));
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(quoted(id, "UsePhase"), "0");
    ASSERT_EQ(undo_stack.entry_count, 1);
    // Entries count from 1: after a single push the newest one is entries[entry_count], here
    // entries[1]. Kind 1 marks a use-flag edit; the mask edits further down carry kind 2.
    EXPECT_EQ(undo_stack.entries[1].reading_id, id);
    EXPECT_EQ(undo_stack.entries[1].kind, 1);
    EXPECT_TRUE(form_->menu_undo->isEnabled());

    form_->menu_undo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(quoted(id, "UsePhase"), stored);
    EXPECT_EQ(undo_stack.entry_count, 0);
    EXPECT_FALSE(form_->menu_undo->isEnabled());
    EXPECT_TRUE(script().messages().empty());
}

TEST_F(EditCommandTest, AWriteThatFailsPushesNothingAndIsToldOnce) {
    open_survey();
    const int id = merged_id();
    const QString path = survey_db::database_path;

    // The survey made read-only under the command.
    script().message_answers.push_back(outside::vbOK);
    EXPECT_FALSE(main_window::run_edit_command(use_flag_command(), [&] {
        // The swap happens inside the callback, after the command has started, so the failure
        // comes from within the command and not from a check made before it.
        survey_db::survey_database.close();
        survey_db::survey_database.open(path, survey_db::Database::Mode::ReadOnly);
        return std::vector<survey_db::ReadingEdit>{phase_off(id)};
    }));
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith("An error occurred while setting the flag: "));
    // The flag has to be released on the failure path too, since guarded handlers return at once
    // for as long as it is set.
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(undo_stack.entry_count, 0);
    EXPECT_FALSE(form_->menu_undo->isEnabled());
    // A flag that is on is stored as -1 and one that is off as 0, so this shows the failed edit
    // left the column alone.
    EXPECT_EQ(quoted(id, "UsePhase"), "-1");

    // The survey closed under the command: still one message, no fault.
    script().message_answers.push_back(outside::vbOK);
    EXPECT_FALSE(main_window::run_edit_command(use_flag_command(), [&] {
        survey_db::survey_database.close();
        return std::vector<survey_db::ReadingEdit>{phase_off(id)};
    }));
    EXPECT_EQ(script().messages().size(), 2u);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(undo_stack.entry_count, 0);

    // A fault inside the command's own work is caught the same way.
    script().message_answers.push_back(outside::vbOK);
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void and would not fit the callback.
    EXPECT_FALSE(main_window::run_edit_command(use_flag_command(),
                                               []() -> std::vector<survey_db::ReadingEdit> {
                                                   throw std::out_of_range("index 7 out of range");
                                               }));
    ASSERT_EQ(script().messages().size(), 3u);
    EXPECT_EQ(script().messages()[2],
              "An error occurred while setting the flag: index 7 out of range");
    EXPECT_EQ(main_window::busy_flag, 0);
}

TEST_F(EditCommandTest, UndoOfAReadingThatHasGoneDropsItAndKeepsTheSelection) {
    open_survey();
    const int row = current_selection.station_row;
    // Both entries are pushed by hand with no edit behind them. The valid one lies at the bottom
    // and the one for the missing reading on top, so the first undo meets the missing reading.
    main_window::push_undo_use_flags(merged_id(), true, true, true);
    main_window::push_undo_static_shift(999999, 2.0f);  // no such reading
    script().message_answers.push_back(outside::vbOK);
    main_window::undo_last_edit();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].contains("no longer in the survey"));
    EXPECT_EQ(undo_stack.entry_count, 1);  // the one below stays
    EXPECT_TRUE(form_->menu_undo->isEnabled());
    EXPECT_EQ(current_selection.station_row, row);

    // A saved mask that no longer fits the reading's frequency count.
    const QString mask = quoted(merged_id(), "MaskBinary");
    // Eight bytes are two 32-bit values, which is a mask for one frequency, as a mask holds two
    // values per frequency. The entry raises the count to 2, and its refusal brings it back to 1.
    main_window::push_undo_mask(merged_id(), 1, QByteArray(8, '\1'));
    script().message_answers.push_back(outside::vbOK);
    main_window::undo_last_edit();
    ASSERT_EQ(script().messages().size(), 2u);
    EXPECT_TRUE(script().messages()[1].contains("no longer in the survey as it was"));
    EXPECT_EQ(quoted(merged_id(), "MaskBinary"), mask);
    EXPECT_EQ(undo_stack.entry_count, 1);
    EXPECT_EQ(current_selection.station_row, row);

    // A database failure keeps the entry for a later try.
    survey_db::survey_database.close();
    // Reading still works in this mode and the remaining entry names a reading that exists, so the
    // undo fails as a database error and not as a missing reading.
    survey_db::survey_database.open(survey_db::database_path, survey_db::Database::Mode::ReadOnly);
    script().message_answers.push_back(outside::vbOK);
    main_window::undo_last_edit();
    ASSERT_EQ(script().messages().size(), 3u);
    EXPECT_TRUE(
        script().messages()[2].startsWith("An error occurred while undoing the last edit: "));
    EXPECT_EQ(undo_stack.entry_count, 1);
    EXPECT_EQ(main_window::busy_flag, 0);
}

TEST_F(EditCommandTest, UndoOfMaskEditsWritesTheSavedBytesBackLastWrittenFirst) {
    open_survey();
    // Two rows in one command: the merged record and one more reading of the
    // station (the first repeat slot's record).
    const int merged = merged_id();
    // This must be a different reading from the merged one, or the checks after the first undo
    // would contradict each other.
    const int other = display_data::repeat_graph_data.record_id[1];
    ASSERT_GT(other, 0);
    const QString merged_mask = quoted(merged, "MaskBinary");
    const QString other_mask = quoted(other, "MaskBinary");
    // The row is read first to learn its frequency count, since the mask needs two values for
    // each: 40 frequencies would give 80 zeros. EXPECT is used because ASSERT returns void and
    // cannot stand in a lambda that returns a value.
    auto masked_all = [](int id) {
        survey_db::ReadingRow row;
        EXPECT_TRUE(survey_db::read_reading_row(id, row));
        survey_db::ReadingEdit e;
        e.reading_id = id;
        e.mask = std::vector<std::int32_t>(static_cast<size_t>(2 * row.values.count), 0);
        return e;
    };
    main_window::EditCommand c;
    c.doing = QStringLiteral("clearing the frequencies");
    c.recalculate = main_window::Recalculate::None;
    ASSERT_TRUE(main_window::run_edit_command(c, [&] {
        // The order matters: merged is written first and becomes entry 1, other becomes entry 2
        // and is the first to be undone.
        return std::vector<survey_db::ReadingEdit>{masked_all(merged), masked_all(other)};
    }));
    ASSERT_EQ(undo_stack.entry_count, 2);
    EXPECT_EQ(undo_stack.entries[2].reading_id, other);  // the last written on top
    EXPECT_EQ(undo_stack.entries[2].kind, 2);
    // The saved bytes are the blob without its trailing zero.
    EXPECT_EQ(undo_stack.masks[1].size() % 8, 0);
    // Without this the later comparisons would also pass if the command had written nothing.
    EXPECT_NE(quoted(merged, "MaskBinary"), merged_mask);

    // One undo takes back one reading, not the whole command: other is restored here while merged
    // keeps its cleared mask until the second call.
    main_window::undo_last_edit();
    EXPECT_EQ(quoted(other, "MaskBinary"), other_mask);
    EXPECT_NE(quoted(merged, "MaskBinary"), merged_mask);
    main_window::undo_last_edit();
    EXPECT_EQ(quoted(merged, "MaskBinary"), merged_mask);
    EXPECT_EQ(undo_stack.entry_count, 0);
    EXPECT_TRUE(script().messages().empty());
}

}  // namespace
