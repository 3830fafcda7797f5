// The preferences file "Pelorin.prf" in the per-user folder: recent files,
// the opening picture, the main window's size and the plot ranges.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "base/preferences_file.h"
#include "gui/frame/state.h"

namespace frame {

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
