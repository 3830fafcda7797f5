// The bookkeeping of the edit undo: a stack of entries, each naming the
// edited ReadingsDataTable row and where its saved values sit in the store
// of its kind (use flags, mask bytes, static-shift factor). The entries and
// the three stores move in step, so the top entry's values are always the
// top of its kind's store.
//
// Positions count from 1; position 0 of the entry table and of every store
// is never used. Each table has room for positions 0 to its capacity; a
// push beyond the capacity grows it by 32 and keeps what is there. Nothing
// here touches the survey: the main window writes the rows and calls these.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace display_data {

inline constexpr std::int32_t undo_capacity_step = 32;

enum UndoKind : std::int32_t {
    undo_use_flags = 1,
    undo_mask = 2,
    undo_static_shift = 3,
};

// One edit that can be taken back.
struct UndoEntry {
    std::int32_t reading_id = -1;  // ID of the edited ReadingsDataTable row
    std::int32_t kind = 0;         // 1 use flags, 2 mask, 3 static shift
    std::int32_t position = 0;     // where the saved values sit in the kind's store
};

// The saved use flags of one kind-1 entry.
struct SavedUseFlags {
    bool use_reading = false;
    bool use_resistivity = false;
    bool use_phase = false;
};

struct UndoStack {
    std::vector<UndoEntry> entries;
    std::int32_t entry_count = 0;
    std::int32_t entry_capacity = 0;

    std::vector<SavedUseFlags> use_flags;
    std::int32_t use_flag_count = 0;
    std::int32_t use_flag_capacity = 0;

    // Kind 2: the first NumFrequencies x 8 bytes of MaskBinary (the blob
    // without its trailing zero byte).
    std::vector<QByteArray> masks;
    std::int32_t mask_count = 0;
    std::int32_t mask_capacity = 0;

    std::vector<float> static_shifts;
    std::int32_t static_shift_count = 0;
    std::int32_t static_shift_capacity = 0;
};

// Room for positions 0 to `capacity` in the entry table and each store,
// every count 0.
void size_undo_stack(UndoStack& s, std::int32_t capacity = undo_capacity_step);

// Counts 0, the reading ID of every entry position 1 to the capacity -1;
// capacities and storage stay.
void clear_undo_stack(UndoStack& s);

// The pushes. The mask push keeps a copy of the first n x 8 bytes of
// `mask_bytes` (fewer when the array is shorter; none for n < 1).
void push_undo_use_flags(UndoStack& s, std::int32_t reading_id, bool use_reading,
                         bool use_resistivity, bool use_phase);
void push_undo_mask(UndoStack& s, std::int32_t reading_id, std::int32_t n,
                    const QByteArray& mask_bytes);
void push_undo_static_shift(UndoStack& s, std::int32_t reading_id, float res_offset);

// The top entry with its saved values; nothing when the stack is empty or
// the entry's store is (a stack that was not kept in step).
struct UndoTop {
    UndoEntry entry;
    SavedUseFlags use_flags;  // kind 1
    QByteArray mask_bytes;    // kind 2
    float res_offset = 0.0f;  // kind 3
};
std::optional<UndoTop> undo_top(const UndoStack& s);

// Removes the top entry and its saved values (nothing on an empty stack).
void pop_undo(UndoStack& s);

}  // namespace display_data
