/*
 * Defines the frame's shared variables with their values from before start-up and puts them back
 * to those values on request. A variable added here needs a line in reset_frame_state too, or its
 * value carries over from one test to the next.
 */
#include "frame/state.h"

namespace frame {

QString version_text;
QString windows_folder;
QString system_folder;
QString local_app_folder;
QString program_folder;
QString delimiter_characters;
bool globals_initialised = false;
WindowSize main_window_size;

UserPreferences user_preferences;
QString preferences_path;
std::int16_t recent_file_count = 0;

std::int32_t debug_level = 0;
QString debug_log_path;
std::int32_t debug_line_number = 0;

void reset_frame_state() {
    version_text.clear();
    windows_folder.clear();
    system_folder.clear();
    local_app_folder.clear();
    program_folder.clear();
    delimiter_characters.clear();
    // With this false again, the next initialise_globals runs in full.
    globals_initialised = false;
    main_window_size = WindowSize{};
    user_preferences = UserPreferences{};
    preferences_path.clear();
    recent_file_count = 0;
    debug_level = 0;
    debug_log_path.clear();
    debug_line_number = 0;
}

}  // namespace frame
