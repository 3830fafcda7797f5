// Sizing and emptying the undo stack.
#include "gui/main_window/state.h"
#include "gui/main_window/undo.h"
#include "test_env.h"

// Sizes the stack for 32 entries, imitates growth to 64 by writing straight to the shared stack,
// then clears it. Entries count from 1, so every list needs one position more than its capacity.
// Clearing zeroes the counts and blanks the entries.
TEST(UndoStack, SizedFor32AndClearedOverItsWholeCapacity) {
    main_window::reset_main_window_state();
    main_window::size_undo_stack(32);
    auto& s = main_window::undo_stack;
    EXPECT_EQ(s.entry_count, 0);
    EXPECT_EQ(s.entry_capacity, 32);
    EXPECT_EQ(s.entries.size(), 33u);  // positions 0 to 32
    EXPECT_EQ(s.use_flags.size(), 33u);
    EXPECT_EQ(s.masks.size(), 33u);
    EXPECT_EQ(s.static_shifts.size(), 33u);
    EXPECT_EQ(s.mask_capacity, 32);

    // As if edits had grown the stack to 64 and used it.
    s.entries.resize(65, main_window::UndoEntry{7, 1, 1});
    s.entry_capacity = 64;
    s.entry_count = 40;
    s.use_flag_count = 20;
    s.mask_count = 10;
    s.static_shift_count = 10;
    s.masks[3] = QByteArray("abc");

    main_window::clear_undo_stack();
    EXPECT_EQ(s.entry_count, 0);
    EXPECT_EQ(s.use_flag_count, 0);
    EXPECT_EQ(s.mask_count, 0);
    EXPECT_EQ(s.static_shift_count, 0);
    // Runs to 64, not just to the 40 entries in use: a clear that stopped at entry_count would
    // leave 7 in entry 41.
    for (int i = 1; i <= 64; ++i) EXPECT_EQ(s.entries[i].reading_id, -1) << i;
    EXPECT_EQ(s.entry_capacity, 64);  // the room stays
    EXPECT_EQ(s.entries.size(), 65u);
    main_window::reset_main_window_state();
}
