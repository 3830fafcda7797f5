/*
 * Holds the frame's variables; the reset assigns freshly built values, so the defaults come from
 * the types themselves.
 */
#include "gui/frame/state.h"

#include "base/state.h"

namespace frame {

WindowSize main_window_size;
base::UserPreferences user_preferences;
QString preferences_path;
std::int16_t recent_file_count = 0;

void reset_frame_state() {
    base::reset_base_state();
    main_window_size = WindowSize{};
    user_preferences = base::UserPreferences{};
    preferences_path.clear();
    recent_file_count = 0;
}

}  // namespace frame
