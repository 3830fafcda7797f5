// The edit undo of the main window: sizing at start-up, emptying, the
// pushes the editing commands make after a committed write, and Edit > Undo.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace frame {
class Form_main;
}

namespace main_window {

// Gives the undo stack room for `capacity` entries (positions 0 to
// capacity) and each of its three stores the same room, all counts 0.
// Start-up calls it with 32 before the first clear.
void size_undo_stack(std::int32_t capacity = 32);

// Empties the stack: the counts become 0, the reading ID of every position
// from 1 to the capacity -1, the room stays; Undo is disabled.
void clear_undo_stack();

// The pushes (each enables Undo). The mask push keeps the first n x 8
// bytes of the MaskBinary blob read from the row before the edit.
void push_undo_use_flags(std::int32_t reading_id, bool use_reading, bool use_resistivity,
                         bool use_phase);
void push_undo_mask(std::int32_t reading_id, std::int32_t n, const QByteArray& mask_bytes);
void push_undo_static_shift(std::int32_t reading_id, float res_offset);

// Edit > Undo: writes the top entry's saved values back into its row (in
// one transaction), recalculates the average (a repeat's flags or mask) or
// the merge (an average's), and makes the restored reading's station and
// sample rate current with every graph drawn again and an open rho+ window
// inverting the station again. An entry whose reading is gone or no longer
// fits is dropped with a message and the selection stays; a database
// failure is shown and the entry kept. Undo is enabled while entries
// remain. It does not look at busy_flag.
void undo_last_edit();
void menu_undo_Click();

// Connects Edit > Undo.
void connect_undo_handlers(frame::Form_main& form);

}  // namespace main_window
