#include "gui/main_window/undo.h"

#include <QAction>

#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"

namespace main_window {

void size_undo_stack(std::int32_t capacity) {
    if (capacity < 1) capacity = 1;
    UndoStack& s = undo_stack;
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

void clear_undo_stack() {
    UndoStack& s = undo_stack;
    // The table must exist over its whole capacity before a clear.
    if (s.entries.size() < static_cast<std::size_t>(s.entry_capacity) + 1)
        s.entries.resize(static_cast<std::size_t>(s.entry_capacity) + 1);
    s.entry_count = 0;
    s.use_flag_count = 0;
    s.mask_count = 0;
    s.static_shift_count = 0;
    for (std::int32_t i = 1; i <= s.entry_capacity; ++i) s.entries[i].reading_id = -1;
    if (frame::Form_main* form = frame::main_form()) form->menu_undo->setEnabled(false);
}

}  // namespace main_window
