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

// ---- impedance from cross-power spectra --------------------------------------
// One frequency's impedance tensor from a 7 x 7 cross-power matrix packed as
// in EDI spectra sections: element (i, j) at spectra[(j-1)*7 + (i-1)]; the
// auto-powers on the diagonal, the real part of <ch_i ch_j*> below it (i > j)
// and its imaginary part above it (at j, i).
//   channel_slots  positions (1..7) of HX, HY, HZ, EX, EY, remote HX, remote
//                  HY in the matrix; 0 = the section has no such channel
//   impedance      2 x 3 x 2 (part, row, column): part 1 real, 2 imaginary;
//                  rows Ex, Ey, Hz (the tipper; -1E32 without HZ); columns
//                  Hx, Hy. Field units: with E in mV/km and H in nT,
//                  rho_a = 0.2 |Z|^2 / f. Time dependence e^{+iwt}.
//   coherence      3 x 2: squared multiple coherence of each row with the
//                  local H (column 1) and with the remote H (column 2; the
//                  local value without remote channels)
//   resistivity, phase   2 x 2 (row Ex/Ey, column Hx/Hy): apparent
//                  resistivity and phase in degrees of the returned tensor
//   local_resistivity, local_phase   2 x 2: the same of the local estimate
// With both remote slots filled the tensor is the remote-reference estimate
// <E R*><H R*>^-1 (Gamble, Goubau & Clarke 1979), else <E H*><H H*>^-1.
// The tensor is in the frame of the spectra: rotation and averaging time are
// taken as given and not applied. Values that need a frequency above 0 are
// -1E32 otherwise. status: 0 done; 1 EX, EY, HX or HY absent, or a slot
// outside 0..7; 2 singular system or values that are not finite. On a
// status other than 0 every output is -1E32.
QND_EXPORT void MTCOMP(const float* frequency, const float* rotation, const float* averaging_time,
                       const int* channel_slots, const float* spectra, float* impedance,
                       float* coherence, float* resistivity, float* phase, float* local_resistivity,
                       float* local_phase, int* status);

// ---- cubic splines -------------------------------------------------------------
// Fits a cubic spline through n points (de Boor, A Practical Guide to
// Splines). coef holds n x 4 values, the point index varying fastest: on
// entry its first n values are the ordinates; on return entry i of column k
// (k = 0..3) is the k-th derivative of the spline at x[i], taken on the
// piece to the right of x[i] (the last point: on the last piece).
// End conditions at the first and last point: 0 not-a-knot; 1 the slope
// given in coef column 1 (entries 0 and n-1); 2 the second derivative given
// in coef column 2. Positions need not be sorted: the spline runs through the
// points in increasing position; points at the same position are joined
// into one at their mean ordinate. Positions that are not finite are left
// out. Fewer than three distinct positions give a straight line or a
// constant.
QND_EXPORT void CUBSPL(const int* n, const double* x, double* coef, const int* begin_condition,
                       const int* end_condition);

// The value at `position` of a spline from CUBSPL; outside the points the
// end pieces are extended. 0 without any usable point.
QND_EXPORT double CUBVAL(const int* n, const double* x, const double* coef, const double* position);

// ---- Geosoft grids -------------------------------------------------------------
// Writes a regular grid as a Geosoft binary grid, version 2: a 512-byte
// little-endian header, then ny rows of nx 4-byte floats, bottom row first;
// blank nodes hold -1.0E32.
//   path, path_length  the grid file (replaced as a whole: a failed write
//                  leaves an earlier file as it was; a name that is a
//                  symbolic link is refused)
//   grid_type      0: 4-byte float grid (the only kind)
//   nx, ny         nodes across and rows
//   values         nx x ny floats, first index across, row 1 the bottom row
//   kx             1: values stored by rows (the only order)
//   x0, y0         position of the bottom-left node
//   dx, dy         node spacing across and up, above 0
//   dummy          the caller's blank value
//   blank_mode     1: values at or below `dummy` are blank; 0: only values
//                  that are not finite are blank
//   reserved_1, reserved_2  not used
//   status         0 written; -1 bad arguments; -2 the file could not be
//                  written (errno then holds the system's reason); -3 an
//                  option not offered
QND_EXPORT void GEOOUTS(const char* path, int path_length, const int* grid_type, const int* nx,
                        const int* ny, const float* values, const int* kx, const float* x0,
                        const float* y0, const float* dx, const float* dy, const float* dummy,
                        const int* blank_mode, int* reserved_1, int* reserved_2, int* status);

// Minimum-curvature gridding (Briggs 1974; Smith & Wessel 1990) of scattered
// points onto a regular grid, written as by GEOOUTS. The surface minimises
// the discrete thin-plate energy (u_xx^2 + 2 u_xy^2 + u_yy^2) while its
// bilinear interpolation honours every point; points whose nearest node is
// the same are first joined at their mean position and value.
//   grid_path, length  the grid file
//   x0, y0, dx, dy, nx, ny  grid geometry as for GEOOUTS
//   blank_radius   0: every node filled; above 0: nodes farther than this
//                  many cells from every point are blank
//   point_path, length  binary file of records of little-endian 4-byte
//                  floats: x, y, then `values_per_record` values
//   value_column   which of the record's values to grid (1-based)
//   dummy          values at or below it are no data
//   values_per_record  values after x and y in each record (1 or more)
//   transform      1: grid the values; 2: grid their log10 and write 10 to
//                  the power of the surface (values not above 0 left out)
//   reserved_1..4  not used
//   status         0 written; -1 bad arguments; -2 the point file could not
//                  be read or the grid not written (errno then holds the
//                  system's reason of a write, 0 otherwise); -3 an option not
//                  offered; -4 no usable point (a blank grid is written)
QND_EXPORT void MINC(const char* grid_path, int grid_path_length, const float* x0, const float* y0,
                     const float* dx, const float* dy, const int* nx, const int* ny,
                     const int* blank_radius, const char* point_path, int point_path_length,
                     const int* value_column, const float* dummy, const int* values_per_record,
                     const int* transform, int* reserved_1, int* reserved_2, int* reserved_3,
                     int* reserved_4, int* status);

// ---- 2-D magnetotelluric forward response --------------------------------------
// The TE and TM response of an Occam2D iteration file, computed by finite
// elements on the iteration's mesh, written as a header-less response file
// (one line per datum of the run's data file: site, frequency, type, 0,
// observed, modelled, (observed - modelled) / error). Types 1 and 5 get the
// log10 apparent resistivity of TE and TM, 2 and 6 the phase in degrees on
// the branch of the datum, 9 and 10 the apparent resistivity; other types
// are not modelled (modelled value -1E32). The model, data and mesh files
// are found by the names the files give, in the iteration file's folder.
// Texts go as characters and a length (a NUL ends them early).
// Outputs: data lines written, frequencies solved, sites, mesh nodes of the
// finite-element grid (corners and centres, without air), data not modelled.
// status: 0 done and the file written; -1 bad arguments; -2 iteration file
// missing or unreadable; -3 model file; -4 mesh file; -5 data file; -6 the
// model does not fit its mesh or sites, or a triangle has no usable
// resistivity; -7 a system could not be solved; -8 the response file could
// not be written. On a negative status no file is written.
QND_EXPORT void MT2DRESPONSE(const char* iteration_path, int iteration_length,
                             const char* response_path, int response_length, int* data_written,
                             int* frequencies_solved, int* sites, int* mesh_nodes,
                             int* data_not_modelled, int* status);
