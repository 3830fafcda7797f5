// The edit undo: sizing at start-up and emptying.
#pragma once

#include <cstdint>

namespace main_window {

// Gives the undo stack room for `capacity` entries (positions 0 to
// capacity) and each of its three stores the same room, all counts 0.
// Start-up calls it with 32 before the first clear.
void size_undo_stack(std::int32_t capacity = 32);

// Empties the stack: the counts become 0, the reading ID of every position
// from 1 to the capacity -1, the room stays; Undo is disabled.
void clear_undo_stack();

}  // namespace main_window
