// The preferences file "Pelorin.prf": its records and its text, read and
// written without a window.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace base {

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
// ---- the file's text (no window needed) -----------------------------------

// The file cut into fields: one field per line (LF, CR LF or lone CR);
// blanks before a field are skipped; a field that begins with a double
// quote runs to the next double quote. Bytes that are not UTF-8 are taken
// as Windows-1252.
std::vector<QString> preference_fields(const QByteArray& bytes);

// Sets the defaults: no recent files, no picture, the plot ranges and
// switches as a new user has them. The preferred window size is kept.
void set_default_preferences(UserPreferences& prefs);

// Reads the fields into `prefs` (which should hold the defaults). Returns
// false, leaving `prefs` unchanged, when the first field is not the header
// "Pelorin user preferences".
bool parse_preferences(const std::vector<QString>& fields, UserPreferences& prefs);

// The 49 lines the program writes, each ended by CR LF.
QByteArray format_preferences(const UserPreferences& prefs);

// The 14 lines of the file created for a user who has none.
QByteArray default_preferences_file();

// Puts `path` at the top of the recent files: an entry equal to it (blanks
// around it and case ignored) moves up, otherwise the last entry drops out.
void push_recent_file(UserPreferences& prefs, const QString& path);

// The key texts of the plot-range groups, in file order.
struct PlotRangeKeys {
    const char* auto_scale;
    int limit_count;
    const char* limits[4];
    std::int32_t default_switch;
    float default_limits[4];
};
const PlotRangeKeys& plot_range_keys(int group);

}  // namespace base
