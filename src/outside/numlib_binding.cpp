/*
 * Loads the numerical library on first use, finds its entries by name and forwards the program's
 * calls to them. Each call_ wrapper goes through the templates of the header to numlib_entry,
 * which loads the library if needed, looks the name up and remembers the address. One Binding
 * guarded by a mutex holds all of this state. The lock covers the lookup only, so library code
 * runs unlocked and calls from several threads may overlap.
 */
#include "outside/numlib_binding.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <map>
#include <string>

#include "outside/services.h"

namespace outside {
namespace {

// loaded_path and entries belong to the current handle: while handle is null both are empty.
// Access needs the mutex.
struct Binding {
    std::mutex mutex;
    QString file_name;  // empty: the built-in name
    void* handle = nullptr;
    QString loaded_path;
    std::map<std::string, void*> entries;
};

Binding& binding() {
    // Built at the first call, which C++ makes thread-safe, so it works even during the start-up
    // of other static objects.
    static Binding b;
    return b;
}

QString library_name(const Binding& b) {
    return b.file_name.isEmpty() ? QStringLiteral(PELORIN_NUMLIB_NAME) : b.file_name;
}

// Qt knows the folder only once an application object exists; before that the /proc link is read.
// An empty result makes the caller skip this folder.
QString executable_folder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return QString();
    return QString::fromStdString(exe.parent_path().string());
}

// Beside the executable, in the program folder, then wherever the loader
// looks. Called with the mutex held.
bool load_library(Binding& b, QString& error) {
    // Only success is remembered. After a failure handle stays null, and the next call searches
    // again, so a library installed meanwhile is found.
    if (b.handle) return true;
    const QString name = library_name(b);
    QString last_error;
    auto try_path = [&](const QString& path) {
        // RTLD_NOW resolves every symbol here, so an unresolved one fails the load instead of
        // ending the process in a later call. RTLD_LOCAL keeps the library's symbols out of the
        // resolution of libraries loaded afterwards.
        void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (h) {
            b.handle = h;
            b.loaded_path = path;
            return true;
        }
        // Read straight after the failed dlopen, because the next dl call may replace the text.
        const char* e = dlerror();
        last_error = e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown error");
        return false;
    };

    // A name with a folder part is tried exactly as given, with no search.
    if (name.contains(QLatin1Char('/'))) {
        if (try_path(name)) return true;
    } else {
        QStringList folders;
        const QString exe = executable_folder();
        if (!exe.isEmpty()) folders << exe;
        const QString program = program_folder();
        // program_folder() can fall back to the executable's folder, which would then be tried
        // twice.
        if (!program.isEmpty() && !folders.contains(program)) folders << program;
        for (const QString& folder : folders) {
            const QString path = QDir(folder).absoluteFilePath(name);
            // A file that exists but doesn't load doesn't end the search; the error finally
            // reported is that of the last attempt.
            if (QFileInfo::exists(path) && try_path(path)) return true;
        }
        // The loader's own search (LD_LIBRARY_PATH, the cache, the system folders).
        if (try_path(name)) return true;
    }
    error =
        QStringLiteral("The numerical library %1 could not be loaded: %2").arg(name, last_error);
    return false;
}

}  // namespace

// The address stays valid after reset_numlib_binding, since the library is never unloaded. A name
// that isn't found is not cached and is looked up again next time.
void* numlib_entry(const char* name, QString& error) {
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    if (!load_library(b, error)) return nullptr;
    auto it = b.entries.find(name);
    if (it != b.entries.end()) return it->second;
    dlerror();
    void* address = dlsym(b.handle, name);
    if (!address) {
        error = QStringLiteral("The entry %1 was not found in the numerical library %2")
                    .arg(QString::fromLatin1(name), b.loaded_path);
        return nullptr;
    }
    b.entries.emplace(name, address);
    return address;
}

QString numlib_loaded_path() {
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    return b.loaded_path;
}

void reset_numlib_binding(const QString& file_name) {
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    // The library stays mapped: code of it may still be on a caller's stack
    // and thread-local state of it may still be alive.
    b.handle = nullptr;
    // The addresses must go together with the handle; otherwise numlib_entry would keep returning
    // entries of the earlier library after a new one is loaded.
    b.loaded_path.clear();
    b.entries.clear();
    b.file_name = file_name;
}

// decltype takes the signature from the library's header, so wrong argument types fail to compile.
// The references are passed as addresses, and the entry writes straight into the caller's
// variables.
NumlibCall call_QND_DLL_VERSION(int& first, int& second, int& third) {
    return numlib_call<decltype(QND_DLL_VERSION)>("QND_DLL_VERSION", &first, &second, &third);
}

NumlibCall call_FINDFILEINPATH(const QString& file_name, QByteArray& buffer, int& result) {
    // The byte copy must live until the call returns. Its length counts bytes, not characters: in
    // UTF-8 an é counts as two.
    const QByteArray name = QFile::encodeName(file_name);
    return numlib_call_result<decltype(FINDFILEINPATH)>(
        "FINDFILEINPATH", result, name.constData(), static_cast<int>(name.size()), buffer.data(),
        static_cast<int>(buffer.size()));
}

// derived_parameters must have room for 20 doubles; nothing here checks it.
NumlibCall call_CRDPRM(int& datum, int& projection, int& hemisphere, double& origin_longitude,
                       double& origin_latitude, double& standard_parallel_1,
                       double& standard_parallel_2, double& false_easting, double& false_northing,
                       double& scale_factor, double& zone_width, double* derived_parameters) {
    return numlib_call<decltype(CRDPRM)>("CRDPRM", &datum, &projection, &hemisphere,
                                         &origin_longitude, &origin_latitude, &standard_parallel_1,
                                         &standard_parallel_2, &false_easting, &false_northing,
                                         &scale_factor, &zone_width, derived_parameters);
}

// Takes the block filled by call_CRDPRM. The point goes in as longitude, latitude but comes back
// northing first. An ok result only means that the entry ran, so status needs its own test.
NumlibCall call_LL2EN(double& longitude, double& latitude, int& zone_number, double& northing,
                      double& easting, double* derived_parameters, int& status) {
    return numlib_call<decltype(LL2EN)>("LL2EN", &longitude, &latitude, &zone_number, &northing,
                                        &easting, derived_parameters, &status);
}

NumlibCall call_MTCOMP(float& frequency, float& rotation, float& averaging_time, int* channel_slots,
                       float* spectra, float* impedance, float* coherence, float* resistivity,
                       float* phase, float* local_resistivity, float* local_phase, int& status) {
    return numlib_call<decltype(MTCOMP)>("MTCOMP", &frequency, &rotation, &averaging_time,
                                         channel_slots, spectra, impedance, coherence, resistivity,
                                         phase, local_resistivity, local_phase, &status);
}

// With n = 5, coef needs room for 20 doubles, and its second column starts at coef[5].
NumlibCall call_CUBSPL(int& n, double* x, double* coef, int& begin_condition, int& end_condition) {
    return numlib_call<decltype(CUBSPL)>("CUBSPL", &n, x, coef, &begin_condition, &end_condition);
}

// value is assigned only when the entry was found and called.
NumlibCall call_CUBVAL(int& n, double* x, double* coef, double& position, double& value) {
    return numlib_call_result<decltype(CUBVAL)>("CUBVAL", value, &n, x, coef, &position);
}

NumlibCall call_GEOOUTS(const QString& path, int& grid_type, int& nx, int& ny, float* values,
                        int& kx, float& x0, float& y0, float& dx, float& dy, float& dummy,
                        int& blank_mode, int& reserved_1, int& reserved_2, int& status) {
    // If the file can't be written, system_error of the returned NumlibCall carries the errno the
    // entry left.
    const QByteArray p = QFile::encodeName(path);
    return numlib_call<decltype(GEOOUTS)>("GEOOUTS", p.constData(), static_cast<int>(p.size()),
                                          &grid_type, &nx, &ny, values, &kx, &x0, &y0, &dx, &dy,
                                          &dummy, &blank_mode, &reserved_1, &reserved_2, &status);
}

NumlibCall call_MINC(const QString& grid_path, float& x0, float& y0, float& dx, float& dy, int& nx,
                     int& ny, int& blank_radius, const QString& point_path, int& value_column,
                     float& dummy, int& values_per_record, int& transform, int& reserved_1,
                     int& reserved_2, int& reserved_3, int& reserved_4, int& status) {
    // Two texts, each followed directly by its own byte length; both copies outlive the call.
    const QByteArray g = QFile::encodeName(grid_path), p = QFile::encodeName(point_path);
    return numlib_call<decltype(MINC)>("MINC", g.constData(), static_cast<int>(g.size()), &x0, &y0,
                                       &dx, &dy, &nx, &ny, &blank_radius, p.constData(),
                                       static_cast<int>(p.size()), &value_column, &dummy,
                                       &values_per_record, &transform, &reserved_1, &reserved_2,
                                       &reserved_3, &reserved_4, &status);
}

}  // namespace outside
