// CRDPRM and LL2EN: coordinate-system definitions turned into PROJ strings.
// No datum shift is ever applied: the datum code names the ellipsoid only.
#include <proj.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "qnd_numlib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// An axis a with either rf or b; the one not given is 0, and ellipsoid_text and CRDPRM choose by
// rf > 0.
struct Ellipsoid {
    double a;
    double rf;  // inverse flattening; 0 with b given, or for the sphere
    double b;   // semi-minor axis where the definition gives it instead of 1/f
};

// Ellipsoid codes 1..23.
constexpr std::array<Ellipsoid, 23> kEllipsoids{{
    {6378160.0, 298.25, 0},         // 1 Australian National
    {6378388.0, 297.0, 0},          // 2 International
    {6378206.4, 0, 6356583.8},      // 3 Clarke 1866
    {6378249.145, 293.465, 0},      // 4 Clarke 1880
    {6377397.155, 299.1528128, 0},  // 5 Bessel 1841
    {6377563.396, 299.3249646, 0},  // 6 Airy 1830
    {6377276.345, 300.8017, 0},     // 7 Everest 1830
    {6378166.0, 298.3, 0},          // 8 Fischer 1960
    {6378150.0, 298.3, 0},          // 9 Fischer 1968
    {6378160.0, 298.247167427, 0},  // 10 GRS67
    {6378140.0, 298.257, 0},        // 11 GRS75
    {6378137.0, 298.257222101, 0},  // 12 GRS80
    {6378388.0, 297.0, 0},          // 13 Hayford 1910
    {6378270.0, 297.0, 0},          // 14 Hough
    {6378245.0, 298.3, 0},          // 15 Krassovsky 1940
    {6378160.0, 298.25, 0},         // 16 South American 1969
    {6378165.0, 298.3, 0},          // 17 WGS60
    {6378145.0, 298.25, 0},         // 18 WGS66
    {6378135.0, 298.26, 0},         // 19 WGS72
    {6378137.0, 298.257223563, 0},  // 20 WGS84
    {6377298.556, 300.8017, 0},     // 21 Everest 1967
    {6377304.063, 300.8017, 0},     // 22 Everest modified
    {6378137.0, 0, 6378137.0},      // 23 sphere
}};

// Layout of the 20-element block that CRDPRM fills and LL2EN reads; the elements after kZoneWidth
// stay 0. CRDPRM checks kLon0 to kZoneWidth as one range, so a new numeric parameter belongs
// between them, and renumbering a slot changes the block callers hold.
enum Slot {
    kUsable = 0,
    kProjection,
    kDatum,
    kHemisphere,
    kSemiMajor,
    kInvFlattening,
    kLon0,
    kLat0,
    kPar1,
    kPar2,
    kFalseEast,
    kFalseNorth,
    kScale,
    kZoneWidth,
};

// Shortest text that reads back to the same double, never locale-dependent.
void append_number(std::string& s, const char* key, double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s += ' ';
    s += key;
    s += '=';
    // to_chars writes no terminating null, so the end of the text comes from r.ptr.
    s.append(buf, r.ptr);
}

bool ellipsoid_text(int datum, std::string& s) {
    if (datum < 1 || datum > static_cast<int>(kEllipsoids.size())) return false;
    const Ellipsoid& e = kEllipsoids[datum - 1];
    // The sphere has rf = 0 like Clarke 1866, so it is picked out by its code before the test on
    // rf.
    if (datum == 23) {
        append_number(s, "+R", e.a);
    } else if (e.rf > 0) {
        append_number(s, "+a", e.a);
        append_number(s, "+rf", e.rf);
    } else {
        append_number(s, "+a", e.a);
        append_number(s, "+b", e.b);
    }
    return true;
}

// The PROJ string of a derived block; the zone number only matters for the
// grid projections. Empty when the block cannot describe a projection.
std::string proj_string(const double* d, int zone) {
    const int projection = static_cast<int>(d[kProjection]);
    const int datum = static_cast<int>(d[kDatum]);
    std::string s;
    switch (projection) {
        case 1:
        case 2: {
            s = "+proj=tmerc";
            append_number(s, "+lat_0", d[kLat0]);
            // Zones count from 1 eastwards for a positive width: with an origin longitude of -177
            // and a width of 6, zone 33 has its central meridian at -177 + 32 * 6 = 15 degrees.
            append_number(s, "+lon_0", d[kLon0] + (zone - 1) * d[kZoneWidth]);
            append_number(s, "+k_0", d[kScale]);
            break;
        }
        // The three conic projections share their parameters; the scale factor and the zone do not
        // enter.
        case 3:
        case 4:
        case 5: {
            s = projection == 3 ? "+proj=lcc" : projection == 4 ? "+proj=aea" : "+proj=eqdc";
            append_number(s, "+lat_1", d[kPar1]);
            append_number(s, "+lat_2", d[kPar2]);
            append_number(s, "+lat_0", d[kLat0]);
            append_number(s, "+lon_0", d[kLon0]);
            break;
        }
        case 6: {
            s = "+proj=webmerc";
            append_number(s, "+lon_0", d[kLon0]);
            break;
        }
        default:
            return {};
    }
    append_number(s, "+x_0", d[kFalseEast]);
    append_number(s, "+y_0", d[kFalseNorth]);
    // This projection ignores the datum code, which may therefore be outside the table.
    if (projection == 6) {
        s += " +ellps=WGS84";
    } else if (!ellipsoid_text(datum, s)) {
        return {};
    }
    s += " +no_defs";
    return s;
}

// One PROJ context per thread, with the operation of the last block used,
// so that converting many points with one definition builds it once.
struct ProjCache {
    // Both handles are owned here. Either may be null: ctx when PROJ gives no context, pj when the
    // last definition was refused.
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    std::array<double, 20> block{};
    int zone = 0;
    // Tells an empty cache from one whose definition failed: once set, a null pj is a remembered
    // refusal and is not tried again for the same block.
    bool filled = false;

    ProjCache() {
        ctx = proj_context_create();
        // Refused definitions are an expected outcome reported through the derived block and the
        // status, so PROJ prints nothing.
        if (ctx) proj_log_level(ctx, PJ_LOG_NONE);
    }
    ~ProjCache() {
        // The operation was made in ctx and has to go before it.
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }
    ProjCache(const ProjCache&) = delete;
    ProjCache& operator=(const ProjCache&) = delete;

    // The caller owns the result: get stores it in the cache, while CRDPRM destroys its trial
    // operation itself.
    PJ* create(const std::string& text) {
        if (!ctx || text.empty()) return nullptr;
        return proj_create(ctx, text.c_str());
    }

    // The result stays owned by the cache and is valid until a call on this thread with another
    // block or zone. Blocks are compared byte by byte, so a NaN matches itself, and 0 against -0
    // merely costs a rebuild.
    PJ* get(const double* d, int z) {
        if (filled && zone == z && std::memcmp(block.data(), d, sizeof(double) * 20) == 0)
            return pj;
        if (pj) proj_destroy(pj);
        pj = create(proj_string(d, z));
        std::memcpy(block.data(), d, sizeof(double) * 20);
        zone = z;
        filled = true;
        return pj;
    }
};

ProjCache& cache() {
    // A PROJ context must not be used by two threads at once; one per thread needs no lock.
    thread_local ProjCache c;
    return c;
}

bool forward(PJ* pj, double lon, double lat, double& east, double& north) {
    PJ_COORD in = proj_coord(lon * kDeg, lat * kDeg, 0, 0);
    // The error number persists in the operation, so one failed point would otherwise make the
    // following ones on the cached operation look failed too.
    proj_errno_reset(pj);
    PJ_COORD out = proj_trans(pj, PJ_FWD, in);
    if (proj_errno(pj) != 0) return false;
    // PROJ marks a failed point with infinite coordinates; east and north are left untouched in
    // that case.
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) return false;
    east = out.xy.x;
    north = out.xy.y;
    return true;
}

bool is_grid(int projection) { return projection == 1 || projection == 2; }

}  // namespace

QND_EXPORT void CRDPRM(const int* datum, const int* projection, const int* hemisphere,
                       const double* origin_longitude, const double* origin_latitude,
                       const double* standard_parallel_1, const double* standard_parallel_2,
                       const double* false_easting, const double* false_northing,
                       const double* scale_factor, const double* zone_width, double* derived) {
    if (!derived) return;
    // Clears the unused elements too, because the cache compares all 20.
    for (int i = 0; i < 20; ++i) derived[i] = 0.0;
    // The flag ends as -1 for arguments refused here, 0 for a definition PROJ refuses and 1 for a
    // usable one; LL2EN accepts only values above 0.
    derived[kUsable] = -1.0;
    if (!datum || !projection || !hemisphere || !origin_longitude || !origin_latitude ||
        !standard_parallel_1 || !standard_parallel_2 || !false_easting || !false_northing ||
        !scale_factor || !zone_width)
        return;

    derived[kProjection] = *projection;
    derived[kDatum] = *datum;
    derived[kHemisphere] = *hemisphere;
    derived[kLon0] = *origin_longitude;
    derived[kLat0] = *origin_latitude;
    derived[kPar1] = *standard_parallel_1;
    derived[kPar2] = *standard_parallel_2;
    derived[kFalseEast] = *false_easting;
    derived[kFalseNorth] = *false_northing;
    derived[kScale] = *scale_factor;
    derived[kZoneWidth] = *zone_width;

    // The inputs are already copied, so a refused block still shows what was asked for.
    if (*projection < 1 || *projection > 6) return;
    const bool sphere_web = *projection == 6;
    if (!sphere_web && (*datum < 1 || *datum > static_cast<int>(kEllipsoids.size()))) return;
    for (int i = kLon0; i <= kZoneWidth; ++i)
        if (!std::isfinite(derived[i])) return;

    // Index 19 is code 20, WGS84, matching the ellipsoid proj_string writes for projection 6.
    const Ellipsoid& e = sphere_web ? kEllipsoids[19] : kEllipsoids[*datum - 1];
    derived[kSemiMajor] = e.a;
    // Clarke 1866 gives 6378206.4 / 21622.6, about 294.98. Equal axes give 0, which avoids
    // dividing by zero.
    derived[kInvFlattening] = e.rf > 0 ? e.rf : (e.b == e.a ? 0.0 : e.a / (e.a - e.b));

    // Let PROJ judge the definition; the grid projections are tried on
    // zone 1, whose central meridian is the origin longitude.
    ProjCache& c = cache();
    // Uses create rather than get, so testing a definition does not evict the operation LL2EN has
    // cached.
    PJ* pj = c.create(proj_string(derived, 1));
    if (!pj) {
        derived[kUsable] = 0.0;
        return;
    }
    proj_destroy(pj);
    derived[kUsable] = 1.0;
}

QND_EXPORT void LL2EN(const double* longitude, const double* latitude, const int* zone_number,
                      double* northing, double* easting, const double* derived, int* status) {
    // Status -1 covers null arguments, an unusable block and a zone below 1; -2 means the point
    // itself could not be projected. Northing and easting are written only with status 0.
    int st = -1;
    if (longitude && latitude && zone_number && northing && easting && derived &&
        derived[kUsable] > 0) {
        const int projection = static_cast<int>(derived[kProjection]);
        if (!is_grid(projection) || *zone_number >= 1) {
            // Outside the grid projections the zone is fixed at 1, so a varying zone argument does
            // not force the cached operation to be rebuilt.
            PJ* pj = cache().get(derived, is_grid(projection) ? *zone_number : 1);
            double e = 0, n = 0;
            if (!pj) {
                st = -1;
            } else if (forward(pj, *longitude, *latitude, e, n)) {
                *northing = n;
                *easting = e;
                st = 0;
            } else {
                st = -2;
            }
        }
    }
    if (status) *status = st;
}
