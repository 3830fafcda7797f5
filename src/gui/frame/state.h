// Shared state of the application frame: the main window's recorded size
// and the user preferences read from "Pelorin.prf".
#pragma once

#include <QString>
#include <cstdint>

#include "base/preferences_file.h"

namespace frame {

// The main window's width and height in twips, recorded at the end of
// start-up and by every resize.
struct WindowSize {
    float width = 0.0f;
    float height = 0.0f;
};
extern WindowSize main_window_size;

extern base::UserPreferences user_preferences;
extern QString preferences_path;
// Recent-file menu items in use.
extern std::int16_t recent_file_count;

// Back to the values of a process that has not started up yet (tests);
// resets the shared helpers' state too.
void reset_frame_state();

}  // namespace frame
