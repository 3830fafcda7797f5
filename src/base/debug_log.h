// Numbered diagnostic lines. Silent while `debug_level` is 0 or less, which
// is how the program always runs; raising the level (only by hand, e.g. in
// a debugger or a test) writes to `debug_log_path`.
#pragma once

#include <QString>

namespace base {

// mode -1 starts a new log; any other mode appends one numbered line (and
// at level 2 or more also hands it to `debug_log_viewer`).
void debug_log(int mode, const QString& text);

// Shows a line of the log at level 2 or more: the program's windows set it
// to a message box; nothing is shown while it is empty.
extern void (*debug_log_viewer)(const QString& line);

// Where the log goes: `debug_log_path`, or "Pelorin_debug.log" in the
// per-user folder when that is empty.
QString debug_log_file();

}  // namespace base
