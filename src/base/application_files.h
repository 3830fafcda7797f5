// Data files the program needs at a fixed place (the coordinate-system
// definitions file): put there from the program's own folders when missing.
#pragma once

#include <QString>

namespace base {

// Makes sure a file stands at `target`. An existing target is returned
// trimmed. Otherwise a file of the same name is looked for in the program
// folder, the per-user application-data folder and the folder of the
// running program, in that order (never the target itself), copied to
// the trimmed target, which is returned. Empty text when the target is blank, when
// no folder holds the file, or when the copy fails (`error`, when given,
// then says why).
QString find_application_file(const QString& target, QString* error = nullptr);

}  // namespace base
