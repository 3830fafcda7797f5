// Numbered diagnostic lines. Silent while `debug_level` is 0 or less, which
// is how the program always runs; raising the level (only by hand, e.g. in
// a debugger or a test) writes to `debug_log_path`.
#pragma once

#include <QString>

namespace frame {

// mode -1 starts a new log; any other mode appends one numbered line (and
// at level 2 or more also shows it in a message box).
void debug_log(int mode, const QString& text);

// Where the log goes: `debug_log_path`, or "Pelorin_debug.log" in the
// per-user folder when that is empty.
QString debug_log_file();

}  // namespace frame
