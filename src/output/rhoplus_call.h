// The program's call of the numerical library's rho+ inversion RHOPLUS,
// through the binding by name.
#pragma once

#include <QString>

#include "outside/numlib_binding.h"
#include "qnd_rhoplus.h"

namespace output {

using ::RhoplusDataRow;

// Calls RHOPLUS with the arguments in the library's order. The folder (with
// or without its trailing separator) and the base name go as the bytes of
// their file-system names with their lengths. A missing library or entry
// fails the call (result not ok, the arguments untouched); otherwise
// error_flag tells how the inversion went (0 success).
outside::NumlibCall call_RHOPLUS(const QString& line_folder, const QString& base_name, int& zero,
                                 int& row_count, RhoplusDataRow* rows, int& surface,
                                 int& extra_value, float* model, float& target_chi,
                                 float& achieved_chi, int& error_flag);

}  // namespace output
