// The preferences file "Pelorin.prf" in the per-user folder: recent files,
// the opening picture, the main window's size and the plot ranges.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "frame/state.h"

namespace frame {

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

// ---- with the file and the main window ------------------------------------

// The one place of the preferences file: "Pelorin.prf" in the per-user folder.
QString preferences_file_path();

// Sets the defaults, creates the file when there is none, reads it and
// gives the main window the stored size. A file whose first line is not
// the header is answered with "Preference file is invalid" and the
// defaults stay.
void read_preferences();

// Rewrites the whole file at `preferences_path`. A file that cannot be
// written is reported and the program goes on; returns false then.
bool write_preferences();

// Puts the path at the top of the recent files and rebuilds their menu
// items; does not write the file.
void add_recent_file(const QString& path);

// Rebuilds the File menu's recent-file items from `user_preferences`.
void rebuild_recent_file_menu();

// Shows the opening picture, rebuilds the recent-file items and writes the
// file.
void apply_preferences();

}  // namespace frame
