// Shared state of the application frame: the version text, the program
// folders, the token delimiters, the main window's recorded size, the user
// preferences and the debug log.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace frame {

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

// The main window's width and height in twips, recorded at the end of
// start-up and by every resize.
struct WindowSize {
    float width = 0.0f;
    float height = 0.0f;
};
extern WindowSize main_window_size;

// ---- user preferences ("Pelorin.prf") -----------------------------------
constexpr int kRecentFileCount = 6;
constexpr int kPlotRangeGroups = 9;

// One plot-range group: an auto-scale switch (1 on) and its limits.
struct PlotRange {
    std::int32_t auto_scale = 0;
    std::array<float, 4> limits{};  // only the first limit_count are used
};

struct UserPreferences {
    // Entries 1 to 6 (index 0 is unused); entry 1 is the most recent.
    std::array<QString, kRecentFileCount + 1> recent_files;
    QString opening_picture;
    float preferred_width = 0.0f;   // twips
    float preferred_height = 0.0f;  // twips
    std::array<PlotRange, kPlotRangeGroups> plot_ranges;
    std::int32_t spectral_plot = 0;
    std::int32_t plot_e_phase = 0;
    std::int32_t plot_h_phase = 0;
};
extern UserPreferences user_preferences;
extern QString preferences_path;
// Recent-file menu items in use.
extern std::int16_t recent_file_count;

// ---- debug log -------------------------------------------------------------
// 0 or less: off; 1: lines go to the log file; 2 or more: also shown.
extern std::int32_t debug_level;
extern QString debug_log_path;  // empty: "Pelorin_debug.log" in the per-user folder
extern std::int32_t debug_line_number;

// Back to the values of a process that has not started up yet (tests).
void reset_frame_state();

}  // namespace frame
