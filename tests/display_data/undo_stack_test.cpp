// The undo stack's bookkeeping: growth, clearing and the stores moving in
// step with the entries.
#include "display_data/undo_stack.h"

#include <gtest/gtest.h>

using namespace display_data;

namespace {

// Each test gets a stack of its own with room for 32 entries. Positions count from 1, so the table
// has one element more than its capacity.
UndoStack sized() {
    UndoStack s;
    size_undo_stack(s, 32);
    return s;
}

// Callers go through the kinds with (i - 1) % 3 + 1, which relies on their values being 1 to 3 in
// the order use flags, mask, static shift. The mask blob has 9 bytes for one frequency: 8 mask
// bytes and the trailing one.
void push_of_kind(UndoStack& s, int kind, int id) {
    if (kind == undo_use_flags)
        push_undo_use_flags(s, id, true, id % 2 == 0, false);
    else if (kind == undo_mask)
        push_undo_mask(s, id, 1, QByteArray(9, char(id)));
    else
        push_undo_static_shift(s, id, 0.5f * static_cast<float>(id));
}

}  // namespace

TEST(UndoStackBookkeeping, The33rdPushGrowsTheTableAndKeepsEveryEntry) {
    UndoStack s = sized();
    // Kinds in turn: 11 use flags, 11 masks, 10 static shifts over 32 pushes.
    for (int i = 1; i <= 32; ++i) push_of_kind(s, (i - 1) % 3 + 1, 100 + i);
    // A full table has not grown yet: 32 entries fit, and only the push after them needs more
    // room.
    ASSERT_EQ(s.entry_capacity, 32);
    ASSERT_EQ(s.entries.size(), 33u);
    // A copy, not a reference, because growing may move the vector's storage and the old entries
    // are compared afterwards.
    const std::vector<UndoEntry> before(s.entries.begin(), s.entries.end());

    push_of_kind(s, undo_use_flags, 133);
    EXPECT_EQ(s.entry_count, 33);
    EXPECT_EQ(s.entry_capacity, 64);
    EXPECT_EQ(s.entries.size(), 65u);  // positions 0 to 64
    for (int i = 1; i <= 32; ++i) {
        EXPECT_EQ(s.entries[i].reading_id, before[i].reading_id) << i;
        EXPECT_EQ(s.entries[i].kind, before[i].kind) << i;
        // The position counts within the entry's own kind, not in the whole stack: push 4 is the
        // second use-flag entry and has position 2. Growth must leave it alone, or the entry would
        // point at another entry's data.
        EXPECT_EQ(s.entries[i].position, before[i].position) << i;
    }
    EXPECT_EQ(s.entries[33].kind, undo_use_flags);
    EXPECT_EQ(s.entries[33].position, 12);  // the 12th use-flag entry
    // The kinds' stores grow on their own: none has passed 32.
    EXPECT_EQ(s.use_flag_capacity, 32);
    EXPECT_EQ(s.mask_capacity, 32);
    // Places added by the growth are marked unused with -1, like those a clear leaves behind.
    EXPECT_EQ(s.entries[34].reading_id, -1);
}

TEST(UndoStackBookkeeping, ThirtyThreeStaticShiftsGrowTheirStoreLikeUseFlags) {
    for (const int kind : {int(undo_use_flags), int(undo_static_shift), int(undo_mask)}) {
        UndoStack s = sized();
        // With a single kind the entry table and that kind's store both pass 32 on the same push,
        // so both have to double.
        for (int i = 1; i <= 33; ++i) push_of_kind(s, kind, i);
        EXPECT_EQ(s.entry_capacity, 64) << kind;
        const int capacity = kind == undo_use_flags ? s.use_flag_capacity
                             : kind == undo_mask    ? s.mask_capacity
                                                    : s.static_shift_capacity;
        EXPECT_EQ(capacity, 64) << kind;
        for (int i = 1; i <= 33; ++i) EXPECT_EQ(s.entries[i].position, i) << kind;
        // The last pushed comes back first, then the one before.
        auto top = undo_top(s);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->entry.reading_id, 33);
        pop_undo(s);
        top = undo_top(s);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->entry.reading_id, 32);
        // After the pop the entry below still points at its own place in the store, so the store
        // shrank by exactly one.
        EXPECT_EQ(top->entry.position, 32);
    }
}

TEST(UndoStackBookkeeping, StoresMoveInStepWithTheEntries) {
    UndoStack s = sized();
    // The middle flag differs from its neighbours, so it shows if it is swapped with either of
    // them when read back.
    push_undo_use_flags(s, 7, true, false, true);
    // A blob of 3 frequencies with its trailing zero: the 24 mask bytes kept.
    QByteArray blob(25, '\1');
    // Each frequency takes 8 mask bytes: 3 * 8 = 24, and the byte at index 24 is the trailing zero
    // that is not kept.
    blob[24] = '\0';
    push_undo_mask(s, 8, 3, blob);
    push_undo_static_shift(s, 9, 1.25f);
    push_undo_mask(s, 10, 0, QByteArray(1, '\0'));  // a reading without frequencies

    auto top = undo_top(s);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->entry.kind, undo_mask);
    // With 0 frequencies only the trailing byte was given, so nothing is kept. The entry must
    // still exist and take its place in the mask store, or the pops below would get out of step.
    EXPECT_TRUE(top->mask_bytes.isEmpty());
    pop_undo(s);
    top = undo_top(s);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->entry.reading_id, 9);
    EXPECT_FLOAT_EQ(top->res_offset, 1.25f);
    pop_undo(s);
    top = undo_top(s);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->entry.reading_id, 8);
    EXPECT_EQ(top->mask_bytes, blob.left(24));
    // Two masks were pushed and the empty one is popped; the static shift popped in between must
    // not change this count.
    EXPECT_EQ(s.mask_count, 1);
    pop_undo(s);
    top = undo_top(s);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->use_flags.use_reading);
    EXPECT_FALSE(top->use_flags.use_resistivity);
    EXPECT_TRUE(top->use_flags.use_phase);
    pop_undo(s);
    EXPECT_FALSE(undo_top(s));
    EXPECT_EQ(s.entry_count, 0);
    EXPECT_EQ(s.use_flag_count + s.mask_count + s.static_shift_count, 0);
    pop_undo(s);  // nothing on an empty stack
    EXPECT_EQ(s.entry_count, 0);
}

TEST(UndoStackBookkeeping, ClearMarksEveryPositionAndTheNextPushStartsAtOne) {
    UndoStack s = sized();
    // More than 32 pushes, so the table has grown to 64 before it is cleared and the marks have to
    // reach the added places too.
    for (int i = 1; i <= 40; ++i) push_of_kind(s, (i - 1) % 3 + 1, i);
    clear_undo_stack(s);
    EXPECT_EQ(s.entry_count, 0);
    EXPECT_EQ(s.use_flag_count + s.mask_count + s.static_shift_count, 0);
    EXPECT_EQ(s.entry_capacity, 64);  // the room stays
    for (int i = 1; i <= 64; ++i) EXPECT_EQ(s.entries[i].reading_id, -1) << i;
    push_undo_static_shift(s, 5, 2.0f);
    EXPECT_EQ(s.entry_count, 1);
    EXPECT_EQ(s.entries[1].reading_id, 5);
    // The 40 pushes held 13 static shifts. If the clear left that count standing, this entry would
    // get position 14.
    EXPECT_EQ(s.entries[1].position, 1);
}
