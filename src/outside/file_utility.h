// Small file and text services the program's code leans on everywhere.
#pragma once

#include <QString>
#include <string>

#include "qnd_projection/coord_system.h"

namespace outside {

bool file_exists(const QString& path);  // an existing regular file
bool folder_exists(const QString& path);

// The program never changes the process's current folder. A routine that
// would have made a folder current records it here instead, and relative
// names are resolved against it (resolve_in_current_folder).
void set_current_folder(const QString& folder);
QString current_folder();
QString resolve_in_current_folder(const QString& name);

// The text of a fixed-size buffer up to its first NUL character.
QString trim_at_nul(const QString& text);
std::string trim_at_nul(const std::string& text);

// Turns "\" into "/" so that names read from files written on Windows work.
QString to_native_separators_in(const QString& name);

// The coordinate-system services (preparing a record, degree-minute-second
// angle texts) live with the record, which the control library shares.
using qnd::format_dms_angle;
using qnd::init_coordinate_system;
using qnd::parse_dms_angle;

}  // namespace outside
