// The program's side of the numerical library QND_Intel_Win32: the library
// is loaded by name at the first call of one of its entries and each entry
// is bound by name. A missing library or entry fails that call: the wrapper
// returns a NumlibCall that is not ok and carries a description of what is
// missing, and the arguments are left as they were.
//
// Adding a wrapper for another entry (in its own file):
//
//   outside::NumlibCall call_FOO(int& n, double* x) {
//       return outside::numlib_call<decltype(FOO)>("FOO", &n, x);
//   }
//
// with FOO declared in the library's header "qnd_numlib.h".
#pragma once

#include <QString>
#include <cerrno>
#include <mutex>
#include <type_traits>
#include <utility>

#include "qnd_numlib.h"

namespace outside {

// The outcome of one call of a library entry.
struct NumlibCall {
    bool ok = true;
    QString error;  // what failed; empty when ok
    // errno as the entry left it: the system's reason when an entry
    // reports that a file could not be written.
    int system_error = 0;
    explicit operator bool() const { return ok; }
};

// The address of an entry, loading the library at the first request. On
// failure returns nullptr and sets `error` to a sentence naming the library
// or entry that could not be found.
void* numlib_entry(const char* name, QString& error);

// The library file that was loaded; empty while none is.
QString numlib_loaded_path();

// Binds an entry of the given function type by name; nullptr on failure.
template <class Fn>
Fn* numlib_bind(const char* name, QString& error) {
    static_assert(std::is_function_v<Fn>, "bind a function type");
    return reinterpret_cast<Fn*>(numlib_entry(name, error));
}

// Calls an entry by name; a void entry's result is discarded.
template <class Fn, class... Args>
NumlibCall numlib_call(const char* name, Args&&... args) {
    NumlibCall call;
    Fn* fn = numlib_bind<Fn>(name, call.error);
    if (!fn) {
        call.ok = false;
        return call;
    }
    errno = 0;
    fn(std::forward<Args>(args)...);
    call.system_error = errno;
    return call;
}

// Same, for an entry with a result, which goes to `result` when the call
// was made.
template <class Fn, class R, class... Args>
NumlibCall numlib_call_result(const char* name, R& result, Args&&... args) {
    NumlibCall call;
    Fn* fn = numlib_bind<Fn>(name, call.error);
    if (!fn) {
        call.ok = false;
        return call;
    }
    errno = 0;
    result = fn(std::forward<Args>(args)...);
    call.system_error = errno;
    return call;
}

// For tests: forget the loaded library (it stays mapped) and look for the
// library under `file_name` from now on (a bare name is searched beside the
// executable, in the program folder, then on the loader path; a name with a
// folder is loaded from there). An empty name restores the built-in one.
void reset_numlib_binding(const QString& file_name = QString());

// ---- wrappers of the entries -----------------------------------------------

NumlibCall call_QND_DLL_VERSION(int& first, int& second, int& third);

// Text arguments go as byte copies; `buffer` receives what the library wrote.
NumlibCall call_FINDFILEINPATH(const QString& file_name, QByteArray& buffer, int& result);

NumlibCall call_CRDPRM(int& datum, int& projection, int& hemisphere, double& origin_longitude,
                       double& origin_latitude, double& standard_parallel_1,
                       double& standard_parallel_2, double& false_easting, double& false_northing,
                       double& scale_factor, double& zone_width, double* derived_parameters);

NumlibCall call_LL2EN(double& longitude, double& latitude, int& zone_number, double& northing,
                      double& easting, double* derived_parameters, int& status);

// One frequency's impedance from a packed 7 x 7 cross-power matrix; the
// arrays are those of the entry (7 slots, 49 spectra, 12 impedance values,
// 6 coherences, 4 of each of the rest).
NumlibCall call_MTCOMP(float& frequency, float& rotation, float& averaging_time, int* channel_slots,
                       float* spectra, float* impedance, float* coherence, float* resistivity,
                       float* phase, float* local_resistivity, float* local_phase, int& status);

// coef holds n x 4 values, the point index varying fastest.
NumlibCall call_CUBSPL(int& n, double* x, double* coef, int& begin_condition, int& end_condition);
NumlibCall call_CUBVAL(int& n, double* x, double* coef, double& position, double& value);

// Paths go as bytes of the file name (absolute paths: the program never
// changes its current folder).
NumlibCall call_GEOOUTS(const QString& path, int& grid_type, int& nx, int& ny, float* values,
                        int& kx, float& x0, float& y0, float& dx, float& dy, float& dummy,
                        int& blank_mode, int& reserved_1, int& reserved_2, int& status);
NumlibCall call_MINC(const QString& grid_path, float& x0, float& y0, float& dx, float& dy, int& nx,
                     int& ny, int& blank_radius, const QString& point_path, int& value_column,
                     float& dummy, int& values_per_record, int& transform, int& reserved_1,
                     int& reserved_2, int& reserved_3, int& reserved_4, int& status);

}  // namespace outside
