/*
 * Defines the shared globals with their values before start-up, and a reset that restores all of
 * them, so a variable added here also needs its line in reset_base_state.
 */
#include "base/state.h"

namespace base {

QString version_text;
QString windows_folder;
QString system_folder;
QString local_app_folder;
QString program_folder;
QString delimiter_characters;
bool globals_initialised = false;

std::int32_t debug_level = 0;
QString debug_log_path;
std::int32_t debug_line_number = 0;

void reset_base_state() {
    version_text.clear();
    windows_folder.clear();
    system_folder.clear();
    local_app_folder.clear();
    program_folder.clear();
    delimiter_characters.clear();
    globals_initialised = false;
    debug_level = 0;
    debug_log_path.clear();
    debug_line_number = 0;
}

}  // namespace base
