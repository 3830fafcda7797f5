// Shared state of the main window: the busy guard, the edit undo and the
// display choices the handlers and the displays read.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace main_window {

// -1 while the program itself is changing controls or running a long
// operation, 0 otherwise. A flag, not a counter: whoever clears it writes 0.
extern std::int16_t busy_flag;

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

// Entries and stores are indexed 0 to their capacity; position 0 is never
// used. Capacities only grow; a clear keeps the room.
struct UndoStack {
    std::vector<UndoEntry> entries;
    std::int32_t entry_count = 0;
    std::int32_t entry_capacity = 0;

    std::vector<SavedUseFlags> use_flags;
    std::int32_t use_flag_count = 0;
    std::int32_t use_flag_capacity = 0;

    std::vector<QByteArray> masks;
    std::int32_t mask_count = 0;
    std::int32_t mask_capacity = 0;

    std::vector<float> static_shifts;
    std::int32_t static_shift_count = 0;
    std::int32_t static_shift_capacity = 0;
};
extern UndoStack undo_stack;

// 1: the displays leave masked points out.
extern std::int32_t hide_masked_data;

// The plan map's coordinate choice and the station-cache columns it uses.
struct PlanCoordinates {
    std::int32_t choice = 0;    // 0 local, 1 map
    std::int32_t x_column = 1;  // 1 local X, 3 map X
    std::int32_t y_column = 2;  // 2 local Y, 4 map Y
};
extern PlanCoordinates plan_coordinates;

// Back to the values of a process that has not started up yet (tests).
void reset_main_window_state();

}  // namespace main_window
