// Finding a library or other file the way the diagnostics need it: in the
// program's and the system's folders, then along the PATH.
#pragma once

#include <QString>
#include <QStringList>

namespace base {

// The directories of PATH in their order, each ending in "/". Empty until a
// lookup first needs them; later changes to PATH are not seen.
extern QStringList search_directories;
inline int search_directories_count() { return static_cast<int>(search_directories.size()); }
void reset_search_directories();

// Fills search_directories from PATH (split at ":"). An empty PATH leaves
// the count 0 and returns "The path is undefined" for the window to show;
// otherwise an empty text.
QString split_path_variable();
// Same, from a given value instead of the environment (for tests).
QString split_path_value(const QString& path_value);

// The first PATH directory that holds the file: returns the length of the
// full path written to `full_path`, 0 when not found. A place that cannot be
// looked at (the name too long, a loop of links) is passed over, as the
// numerical library's search passes over it; when the file is found
// nowhere, `failure` (when given) holds the system's description of the
// first such place, else it is empty.
int search_path_for_file(const QString& file_name, QString& full_path, QString* failure = nullptr);

// Program folder, system folder, library folder, current folder, then PATH.
// A place that cannot be looked at ends the search as not found, with the
// system's description in `failure` when one is given.
QString locate_app_file(const QString& file_name, QString* failure = nullptr);

// Asks the numerical library's FINDFILEINPATH, falling back to
// search_path_for_file when that call fails. Returns > 0 when found; the
// buffer then starts with the full path. When it is not found, `failure`
// (when given) holds why a place along the PATH could not be looked at, as
// search_path_for_file tells it (the library tells no reason: after its
// search, one of our own finds it).
int find_file_in_path(QString& file_name, QString& path_buffer, QString* failure = nullptr);

// The folders the system keeps its libraries in: where the C library is
// loaded from, and /usr/lib. (Not the start-up globals system_folder and
// windows_folder, which hold other folders.)
QString c_library_folder();
QString usr_lib_folder();

}  // namespace base
