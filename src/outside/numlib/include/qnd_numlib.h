// Entries of the numerical library QND_Intel_Win32. Plain C linkage; every
// argument goes by reference (a pointer to the number, or to the first
// element of an array) in the documented order, except that a text goes as
// a pointer to its single-byte characters followed by its length by value.
// Arrays with two or more indices are stored with the first index varying
// fastest.
#pragma once

#if defined(_WIN32)
#define QND_EXPORT extern "C" __declspec(dllexport)
#else
#define QND_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// ---- version ---------------------------------------------------------------
// first: 1 (the library answers); second, third: the library's major and
// minor version, shown as "second.third".
QND_EXPORT void QND_DLL_VERSION(int* first, int* second, int* third);

// ---- file search -----------------------------------------------------------
// Looks for the file `name` (a bare file name, no folder part) in the
// directories of the PATH environment variable, in order. When found, the
// full path is written at the start of `buffer`, followed by a NUL when room
// is left (the rest of the buffer is left as it was), and the result is the
// path's length. 0: not found (buffer untouched); -1: bad arguments (empty
// name, a name with a "/" or a NUL, "." or ".."); -2: found but the path is
// longer than the buffer (buffer untouched).
QND_EXPORT int FINDFILEINPATH(const char* name, int name_length, char* buffer, int buffer_length);

// ---- map projections -------------------------------------------------------
// Derives the parameter block `derived` (20 doubles) of a coordinate-system
// definition. Angles are decimal degrees, lengths metres.
//   datum       ellipsoid code 1..23
//   projection  1 Australian Map Grid, 2 UTM, 3 Lambert Conformal (2 parallels),
//               4 Albers Equal Area, 5 Equidistant Conic, 6 EPSG:3857
//   hemisphere  1 northern, 2 southern (kept; the false northing carries it)
// Element 1 of the block (derived[0]): 1 usable; 0 refused by the projection
// engine (for example conic standard parallels whose sum is zero); -1 an
// unknown datum or projection code, or a value that is not finite.
// Further elements: [1] projection, [2] datum, [3] hemisphere, [4] semi-major
// axis, [5] inverse flattening (0 for the sphere), [6] origin longitude,
// [7] origin latitude, [8] standard parallel 1, [9] standard parallel 2,
// [10] false easting, [11] false northing, [12] scale factor, [13] zone
// width, [14]..[19] 0.
QND_EXPORT void CRDPRM(const int* datum, const int* projection, const int* hemisphere,
                       const double* origin_longitude, const double* origin_latitude,
                       const double* standard_parallel_1, const double* standard_parallel_2,
                       const double* false_easting, const double* false_northing,
                       const double* scale_factor, const double* zone_width, double* derived);

// Converts a longitude and latitude (decimal degrees) to map coordinates with
// a block from CRDPRM. The first output is the northing, the second the
// easting. For the grid projections (1, 2) the central meridian is origin
// longitude + (zone - 1) x zone width. status: 0 done; -1 the block is not
// usable (element 1 not above 0) or the zone number is below 1 for a grid
// projection; -2 the point cannot be projected. On failure the outputs keep
// what they held.
QND_EXPORT void LL2EN(const double* longitude, const double* latitude, const int* zone_number,
                      double* northing, double* easting, const double* derived, int* status);
