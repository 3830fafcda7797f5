/*
 * Hands the folder and base name as bytes, and the caller's own variables by address, to the
 * library entry found by name.
 */
#include "output/rhoplus_call.h"

#include <QFile>

namespace output {

outside::NumlibCall call_RHOPLUS(const QString& line_folder, const QString& base_name, int& zero,
                                 int& row_count, RhoplusDataRow* rows, int& surface,
                                 int& extra_value, float* model, float& target_chi,
                                 float& achieved_chi, int& error_flag) {
    // The library is given pointers into these two arrays, so they must stay alive until the call
    // returns.
    const QByteArray folder = QFile::encodeName(line_folder);
    const QByteArray base = QFile::encodeName(base_name);
    return outside::numlib_call<decltype(RHOPLUS)>(
        "RHOPLUS", folder.constData(), int(folder.size()), base.constData(), int(base.size()),
        &zero, &row_count, rows, &surface, &extra_value, model, &target_chi, &achieved_chi,
        &error_flag);
}

}  // namespace output
