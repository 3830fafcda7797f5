/*
 * Finds the entry CRDPRM in the numerical library at run time and calls it on the fields of a
 * definition. find_crdprm tries each candidate file in turn and takes the first that both loads
 * and has the entry. The search is repeated for each call, so a change of QNDPROJECTION_NUMLIB
 * takes effect at the next one.
 */
#include "crdprm_binding.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QFileInfo>

namespace qnd {

namespace {

using CrdprmFn = void (*)(int* datum, int* projection, int* hemisphere, double* origin_longitude,
                          double* origin_latitude, double* standard_parallel_1,
                          double* standard_parallel_2, double* false_easting,
                          double* false_northing, double* scale_factor, double* zone_width,
                          double* derived_parameters);

// The folder this library was loaded from.
QString own_folder() {
    // The address of this very function leads dladdr to the file that contains it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

CrdprmFn find_crdprm(QString& error) {
    // QNDPROJECTION_NUMLIB names the library file outright (tests, odd installs).
    const QByteArray forced = qgetenv("QNDPROJECTION_NUMLIB");
    QStringList candidates;
    // A forced name is the only candidate, with no fallback to the usual places.
    if (!forced.isEmpty()) {
        candidates << QString::fromLocal8Bit(forced);
    } else {
        const QString folder = own_folder();
        if (!folder.isEmpty()) candidates << folder + QStringLiteral("/") + QND_NUMLIB_FILE_NAME;
        candidates << QStringLiteral(QND_NUMLIB_FILE_NAME);
    }
    QString last_error;
    for (const QString& c : candidates) {
        // Each call takes its own reference; the library stays loaded for
        // the life of the process, as a library bound by name does.
        void* handle = dlopen(c.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror hands over its text once, so it is copied here.
            const char* e = dlerror();
            last_error = e ? QString::fromLocal8Bit(e) : c;
            continue;
        }
        if (void* sym = dlsym(handle, "CRDPRM")) return reinterpret_cast<CrdprmFn>(sym);
        last_error = QStringLiteral("%1: entry CRDPRM not found").arg(c);
    }
    // With several candidates, only the last one's failure is reported.
    error = QStringLiteral("The numerical library QND_Intel_Win32 cannot be used: ") + last_error;
    return nullptr;
}

}  // namespace

bool call_crdprm(CoordSystem& cs, QString& error) {
    CrdprmFn fn = find_crdprm(error);
    if (fn == nullptr) return false;
    // The entry takes pointers throughout, so it works directly on the caller's record. True means
    // that the call was made; whether the result is usable shows in derived_parameters[0], which
    // the caller checks.
    fn(&cs.datum, &cs.projection, &cs.hemisphere, &cs.Origin_Longitude, &cs.Origin_Latitude,
       &cs.Standard_parallel_1, &cs.Standard_parallel_2, &cs.false_easting, &cs.false_northing,
       &cs.scale_factor, &cs.zone_width, cs.derived_parameters.data());
    return true;
}

}  // namespace qnd
