// The frequency selection dialog, offscreen, on a survey file of its own.
#include "gui/reduction/form_frequency.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "gui_test_env.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/reading_values.h"
#include "survey_db/state.h"

using namespace reduction;

namespace {

// Each test gets a new survey file with two frequency lists and builds its own dialog on it. The
// dialog is driven through its handlers and the results are read back from the database. The hook
// for the shown reference type has to be set before a dialog is built, as has_list() is already
// settled by then.
class FrequencyDialog : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        reset_reduction_state();
        reduction_test::open_new_survey(QStringLiteral("frequency_dialog.mdb"));
        // Reference type 0 has a list of its own; the dialog must show type 1's.
        reduction_test::add_frequency_row(0, {5, 50}, {1, 1});
        // The flags cover on, off and a value that is neither (7), so tests can tell a flag that
        // was rewritten from one left alone.
        row_ = reduction_test::add_frequency_row(1, {1, 10, 100, 1000}, {1, 0, 7, 1}, 3);
        shown_reference_type = [] { return 1; };
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        reset_reduction_state();
        ScriptedDialogs::TearDown();
    }
    // Reads the flags from the database row rather than from the dialog, so unsaved switches do
    // not show up here.
    std::vector<int32_t> stored_flags() {
        std::vector<int32_t> flags;
        survey_db::unpack_int32s(reduction_test::frequency_blob(row_, "MaskBinary"), 4, flags);
        return flags;
    }
    // The tests never show the dialog, and isVisible() is false for every child of an unshown
    // window. isHidden() is true only for a widget that was itself hidden.
    static bool buttons_hidden(const Form_frequency& f) {
        return f.Command_save_changes->isHidden() && f.Command_cancel_changes->isHidden();
    }
    int row_ = 0;
};

}  // namespace

TEST_F(FrequencyDialog, ShowsTheListOfTheShownReferenceType) {
    Form_frequency f;
    ASSERT_TRUE(f.has_list());
    EXPECT_EQ(f.windowTitle(), "Select Frequencies to use");
    ASSERT_EQ(f.Grid_frequencies->rowCount(), 4);
    EXPECT_EQ(f.Grid_frequencies->horizontalHeaderItem(1)->text(), "Frequency");
    EXPECT_EQ(f.Grid_frequencies->horizontalHeaderItem(2)->text(), "Use");
    // Column 0 counts from 1, while the row arguments count from 0.
    EXPECT_EQ(f.Grid_frequencies->item(2, 0)->text(), "3");
    EXPECT_EQ(f.Grid_frequencies->item(2, 1)->text(), " 100");
    // Flag 7 is neither 0 nor 1: shown unticked.
    EXPECT_TRUE(f.row_checked(0));
    EXPECT_FALSE(f.row_checked(1));
    EXPECT_FALSE(f.row_checked(2));
    EXPECT_TRUE(buttons_hidden(f));
    EXPECT_TRUE(f.Command_done->isVisibleTo(&f));
}

TEST_F(FrequencyDialog, ToggleAndSaveWritesTheMaskBlob) {
    const QByteArray freq_before = reduction_test::frequency_blob(row_, "FreqBinary");
    Form_frequency f;
    f.Grid_frequencies_Click(0, 2);  // 1 Hz off
    f.Grid_frequencies_Click(2, 2);  // 100 Hz (flag 7) on
    f.Grid_frequencies_Click(3, 2);  // 1000 Hz off and on again
    f.Grid_frequencies_Click(3, 2);
    EXPECT_FALSE(buttons_hidden(f));
    f.Command_save_changes_Click();
    EXPECT_TRUE(buttons_hidden(f));
    EXPECT_TRUE(frequencies_changed);
    // From 1, 0, 7, 1: row 0 goes to 0, row 1 is untouched, row 2 counted as off and so becomes 1,
    // and row 3 is back at 1 after two clicks.
    EXPECT_EQ(stored_flags(), (std::vector<int32_t>{0, 0, 1, 1}));
    // Frequencies unchanged; both blobs keep their length, extra bytes too.
    EXPECT_EQ(reduction_test::frequency_blob(row_, "FreqBinary"), freq_before);
    // 16 bytes for four flags, one more byte and three trailing ones make 20; a save must not cut
    // the blob down to the flags.
    EXPECT_EQ(reduction_test::frequency_blob(row_, "MaskBinary").size(), 4 * 4 + 1 + 3);
    EXPECT_EQ(reduction_test::frequency_blob(row_, "MaskBinary").right(3), "\x7f\x7f\x7f");
}

TEST_F(FrequencyDialog, CancelAndDoneDropUnsavedSwitches) {
    Form_frequency f;
    f.Grid_frequencies_Click(1, 2);
    EXPECT_TRUE(f.row_checked(1));
    f.Command_cancel_changes_Click();
    EXPECT_FALSE(f.row_checked(1));
    EXPECT_TRUE(buttons_hidden(f));
    f.Grid_frequencies_Click(0, 2);
    f.Command_done_Click();
    // Done closes with Accepted even when switches were dropped, so the result code does not tell
    // whether anything was saved; frequencies_changed does.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(frequencies_changed);
    // The 7 is still there, which shows that nothing was written back, not even a tidied flag.
    EXPECT_EQ(stored_flags(), (std::vector<int32_t>{1, 0, 7, 1}));
}

TEST_F(FrequencyDialog, ClicksOutsideTheUseColumnChangeNothing) {
    Form_frequency f;
    // Column 2 is the only one that switches; rows -1 and 4 lie just outside the valid 0 to 3.
    for (auto [row, column] : {std::pair{0, 0}, {0, 1}, {-1, 2}, {4, 2}}) {
        f.Grid_frequencies_Click(row, column);
        EXPECT_TRUE(buttons_hidden(f)) << row << "," << column;
    }
    EXPECT_TRUE(f.row_checked(0));
    // A real click on the grid reaches the handler.
    emit f.Grid_frequencies->cellClicked(0, 2);
    EXPECT_FALSE(f.row_checked(0));
}

TEST_F(FrequencyDialog, NoListClosesAtOnceAndADamagedListIsReported) {
    shown_reference_type = [] { return 2; };
    {
        Form_frequency f;
        EXPECT_FALSE(f.has_list());
        // exec() has to return without entering its modal loop, or the test would hang here.
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }
    // A row whose mask blob is shorter than its count needs.
    auto st = survey_db::survey_database.prepare(
        "INSERT INTO ReadingsFrequencyTable (ReferenceType, NumFrequencies, FreqBinary, "
        "MaskBinary) VALUES (2, 3, ?, ?)");
    const float freqs[3] = {1, 2, 3};
    // One flag is 4 bytes, where a count of 3 needs 12.
    const int32_t flags[1] = {1};
    st.bind_all(survey_db::pack_floats(freqs, 3), survey_db::pack_int32s(flags, 1));
    st.run();
    // The answer is queued first because the message box comes up while the dialog is being built.
    script().message_answers.push_back(outside::vbOK);
    Form_frequency f;
    EXPECT_FALSE(f.has_list());
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(
        script().messages()[0].startsWith("An error occurred while reading the frequency list: "));
}
