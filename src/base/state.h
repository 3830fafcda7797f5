// Shared state of the helpers every part of the program uses: the version
// text, the program folders, the token delimiters and the debug log.
#pragma once

#include <QString>
#include <cstdint>

namespace base {

// ---- set once at start-up ------------------------------------------------
extern QString version_text;      // "2.01 February, 2012" for version 2.1
extern QString windows_folder;    // the system's configuration folder
extern QString system_folder;     // the system's library folder
extern QString local_app_folder;  // the per-user folder "Quendrix"
extern QString program_folder;    // the program's data folder "Quendrix"
// Blank, tab, escape (27), comma, semicolon, apostrophe: the delimiters of
// the Zonge raw-file reader.
extern QString delimiter_characters;
extern bool globals_initialised;

// ---- debug log -------------------------------------------------------------
// 0 or less: off; 1: lines go to the log file; 2 or more: also shown.
extern std::int32_t debug_level;
extern QString debug_log_path;  // empty: "Pelorin_debug.log" in the per-user folder
extern std::int32_t debug_line_number;

// Back to the values of a process that has not started up yet (tests).
void reset_base_state();

}  // namespace base
