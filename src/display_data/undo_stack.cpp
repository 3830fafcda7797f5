/*
 * Keeps undo entries and three stores of saved values, one per kind of edit. Each push puts the
 * values into their store first and then adds an entry holding their position; undo_top follows
 * that position back, and pop_undo lowers the entry count together with the count of that kind's
 * store. A caller reads the top before popping it.
 */
#include "display_data/undo_stack.h"

#include <algorithm>

namespace display_data {

namespace {

// Count + 1; when that passes the capacity, the capacity grows by one step
// and the table gets room for positions 0 to it, keeping its contents.
template <class T>
std::int32_t next_position(std::vector<T>& table, std::int32_t& count, std::int32_t& capacity) {
    // One step of growth is enough because the count rises by one: at count 32 and capacity 32 it
    // becomes 33, the capacity 64 and the table 65 elements. The size test is separate, so a table
    // shorter than its capacity is also extended before the caller writes to the returned
    // position.
    ++count;
    if (count > capacity) capacity += undo_capacity_step;
    if (table.size() < static_cast<std::size_t>(capacity) + 1)
        table.resize(static_cast<std::size_t>(capacity) + 1);
    return count;
}

void push_entry(UndoStack& s, std::int32_t reading_id, std::int32_t kind, std::int32_t position) {
    // Positions a growth adds hold reading ID -1, as after a clear.
    const std::int32_t at = next_position(s.entries, s.entry_count, s.entry_capacity);
    s.entries[static_cast<std::size_t>(at)] = UndoEntry{reading_id, kind, position};
}

}  // namespace

void size_undo_stack(UndoStack& s, std::int32_t capacity) {
    // A request of zero or less still gives one usable position beside the unused position 0.
    capacity = std::max(capacity, 1);
    const auto room = static_cast<std::size_t>(capacity) + 1;
    s.entries.assign(room, UndoEntry{});
    s.entry_count = 0;
    s.entry_capacity = capacity;
    s.use_flags.assign(room, SavedUseFlags{});
    s.use_flag_count = 0;
    s.use_flag_capacity = capacity;
    s.masks.assign(room, QByteArray());
    s.mask_count = 0;
    s.mask_capacity = capacity;
    s.static_shifts.assign(room, 0.0f);
    s.static_shift_count = 0;
    s.static_shift_capacity = capacity;
}

void clear_undo_stack(UndoStack& s) {
    // Guards the loop below, which writes up to the capacity even if the table was never given
    // that room.
    if (s.entries.size() < static_cast<std::size_t>(s.entry_capacity) + 1)
        s.entries.resize(static_cast<std::size_t>(s.entry_capacity) + 1);
    // Zero counts are what empty the stack; saved values stay in the stores until later pushes
    // overwrite them.
    s.entry_count = 0;
    s.use_flag_count = 0;
    s.mask_count = 0;
    s.static_shift_count = 0;
    for (std::int32_t i = 1; i <= s.entry_capacity; ++i)
        s.entries[static_cast<std::size_t>(i)].reading_id = -1;
}

void push_undo_use_flags(UndoStack& s, std::int32_t reading_id, bool use_reading,
                         bool use_resistivity, bool use_phase) {
    const std::int32_t p = next_position(s.use_flags, s.use_flag_count, s.use_flag_capacity);
    s.use_flags[static_cast<std::size_t>(p)] =
        SavedUseFlags{use_reading, use_resistivity, use_phase};
    push_entry(s, reading_id, undo_use_flags, p);
}

void push_undo_mask(UndoStack& s, std::int32_t reading_id, std::int32_t n,
                    const QByteArray& mask_bytes) {
    const std::int32_t p = next_position(s.masks, s.mask_count, s.mask_capacity);
    // n is widened before the multiplication, so a large count cannot overflow 32 bits. For n = 3
    // the first 24 bytes are kept, or all 10 of a 10-byte array.
    const qsizetype wanted = n > 0 ? static_cast<qsizetype>(n) * 8 : 0;
    s.masks[static_cast<std::size_t>(p)] = mask_bytes.left(std::min(wanted, mask_bytes.size()));
    push_entry(s, reading_id, undo_mask, p);
}

void push_undo_static_shift(UndoStack& s, std::int32_t reading_id, float res_offset) {
    const std::int32_t p =
        next_position(s.static_shifts, s.static_shift_count, s.static_shift_capacity);
    s.static_shifts[static_cast<std::size_t>(p)] = res_offset;
    push_entry(s, reading_id, undo_static_shift, p);
}

// Returns copies and removes nothing. A position is checked against its store's size before use; a
// negative one turns into a huge unsigned value and fails the same test.
std::optional<UndoTop> undo_top(const UndoStack& s) {
    if (s.entry_count <= 0 || static_cast<std::size_t>(s.entry_count) >= s.entries.size())
        return std::nullopt;
    UndoTop top;
    top.entry = s.entries[static_cast<std::size_t>(s.entry_count)];
    const auto p = static_cast<std::size_t>(top.entry.position);
    switch (top.entry.kind) {
        case undo_use_flags:
            if (s.use_flag_count <= 0 || p >= s.use_flags.size()) return std::nullopt;
            top.use_flags = s.use_flags[p];
            break;
        case undo_mask:
            if (s.mask_count <= 0 || p >= s.masks.size()) return std::nullopt;
            top.mask_bytes = s.masks[p];
            break;
        case undo_static_shift:
            if (s.static_shift_count <= 0 || p >= s.static_shifts.size()) return std::nullopt;
            top.res_offset = s.static_shifts[p];
            break;
        default:
            return std::nullopt;
    }
    return top;
}

// The store's count is lowered without looking at the entry's position, which is right only while
// both move in step. Pushing flags, mask, flags gives positions 1, 1, 2, and the first pop takes
// the flag count from 2 to 1.
void pop_undo(UndoStack& s) {
    if (s.entry_count <= 0) return;
    const auto at = static_cast<std::size_t>(s.entry_count);
    if (at < s.entries.size()) {
        switch (s.entries[at].kind) {
            case undo_use_flags:
                if (s.use_flag_count > 0) --s.use_flag_count;
                break;
            case undo_mask:
                if (s.mask_count > 0) {
                    // Must come before the decrement, as the count is still the index of the top
                    // mask; clearing lets go of its bytes.
                    s.masks[static_cast<std::size_t>(s.mask_count)].clear();
                    --s.mask_count;
                }
                break;
            case undo_static_shift:
                if (s.static_shift_count > 0) --s.static_shift_count;
                break;
            default:
                break;
        }
    }
    // Runs for an unknown kind too, so repeated pops always reach an empty stack.
    --s.entry_count;
}

}  // namespace display_data
