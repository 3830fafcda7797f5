// CRDPRM and LL2EN against published examples and against formulas worked
// here independently of PROJ.
#include <gtest/gtest.h>

#include <cmath>

#include "qnd_numlib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kUsFoot = 1200.0 / 3937.0;  // metres in a US survey foot

double dms(double d, double m, double s) {
    return std::copysign(std::abs(d) + m / 60 + s / 3600, d);
}

struct Definition {
    int datum, projection, hemisphere;
    double lon0, lat0, par1, par2, fe, fn, k0, zone_width;
};

struct Derived {
    double d[20]{};
};

Derived derive(Definition def) {
    Derived out;
    CRDPRM(&def.datum, &def.projection, &def.hemisphere, &def.lon0, &def.lat0, &def.par1, &def.par2,
           &def.fe, &def.fn, &def.k0, &def.zone_width, out.d);
    return out;
}

struct EN {
    double e = 0, n = 0;
    int status = 99;
};

EN convert(const Derived& d, double lon, double lat, int zone = 1) {
    EN r;
    // First output the northing, second the easting.
    LL2EN(&lon, &lat, &zone, &r.n, &r.e, d.d, &r.status);
    return r;
}

// ---- independent formulas ----------------------------------------------------

// Transverse Mercator by the Krueger series to n^6 (Karney 2011, "Transverse
// Mercator with an accuracy of a few nanometers", eqs 35-36 with the
// alpha coefficients of his table); accurate far below 1 mm within a zone.
void tm_krueger(double a, double f, double k0, double lon0, double fe, double fn, double lon,
                double lat, double& e_out, double& n_out) {
    const double n = f / (2 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    const double A = a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    const double alpha[6] = {
        n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800,
        13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360,
        61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440,
        49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600,
        34729 * n5 / 80640 - 3418889 * n6 / 1995840,
        212378941 * n6 / 319334400};
    const double e = std::sqrt(f * (2 - f));
    const double phi = lat * kDeg, lam = (lon - lon0) * kDeg;
    const double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
    const double xi1 = std::atan2(t, std::cos(lam));
    const double eta1 = std::asinh(std::sin(lam) / std::hypot(t, std::cos(lam)));
    double xi = xi1, eta = eta1;
    for (int j = 1; j <= 6; ++j) {
        xi += alpha[j - 1] * std::sin(2 * j * xi1) * std::cosh(2 * j * eta1);
        eta += alpha[j - 1] * std::cos(2 * j * xi1) * std::sinh(2 * j * eta1);
    }
    e_out = fe + k0 * A * eta;
    n_out = fn + k0 * A * xi;
}

// The ellipsoidal conic formulas of Snyder (1987), "Map Projections - A
// Working Manual", USGS PP 1395: Lambert (eqs 15-1 to 15-10), Albers (14-1
// to 14-18) and equidistant conic (3-21, 16-1 to 16-12).
struct Conic {
    double a, e2;
    double m(double phi) const {
        return std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    }
    double t(double phi) const {
        const double e = std::sqrt(e2), s = std::sin(phi);
        return std::tan(kPi / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
    }
    double q(double phi) const {
        const double e = std::sqrt(e2), s = std::sin(phi);
        return (1 - e2) *
               (s / (1 - e2 * s * s) - 1 / (2 * e) * std::log((1 - e * s) / (1 + e * s)));
    }
    double M(double phi) const {
        const double e4 = e2 * e2, e6 = e4 * e2;
        return a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                    (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                    (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) -
                    (35 * e6 / 3072) * std::sin(6 * phi));
    }
};

enum class Kind { lcc, aea, eqdc };

void conic(Kind kind, const Conic& c, double p1, double p2, double p0, double l0, double lat,
           double lon, double& x, double& y) {
    p1 *= kDeg, p2 *= kDeg, p0 *= kDeg;
    const double phi = lat * kDeg;
    const double m1 = c.m(p1), m2 = c.m(p2);
    double n = 0, rho = 0, rho0 = 0;
    if (kind == Kind::lcc) {
        n = (std::log(m1) - std::log(m2)) / (std::log(c.t(p1)) - std::log(c.t(p2)));
        const double F = m1 / (n * std::pow(c.t(p1), n));
        rho = c.a * F * std::pow(c.t(phi), n);
        rho0 = c.a * F * std::pow(c.t(p0), n);
    } else if (kind == Kind::aea) {
        n = (m1 * m1 - m2 * m2) / (c.q(p2) - c.q(p1));
        const double C = m1 * m1 + n * c.q(p1);
        rho = c.a * std::sqrt(C - n * c.q(phi)) / n;
        rho0 = c.a * std::sqrt(C - n * c.q(p0)) / n;
    } else {
        n = c.a * (m1 - m2) / (c.M(p2) - c.M(p1));
        const double G = m1 / n + c.M(p1) / c.a;
        rho = c.a * G - c.M(phi);
        rho0 = c.a * G - c.M(p0);
    }
    const double theta = n * (lon - l0) * kDeg;
    x = rho * std::sin(theta);
    y = rho0 - rho * std::cos(theta);
}

constexpr double kClarke1866A = 6378206.4, kClarke1866B = 6356583.8;
const double kClarke1866E2 = 1 - (kClarke1866B / kClarke1866A) * (kClarke1866B / kClarke1866A);

}  // namespace

TEST(Projection, TransverseMercatorPublishedAndIndependentValues) {
    // UTM zone 55 on GRS80 (code 12): central meridian -177 + 54 x 6 = 147.
    const Derived utm = derive({12, 2, 2, -177, 0, 0, 0, 500000, 10000000, 0.9996, 6});
    ASSERT_GT(utm.d[0], 0);
    // Flinders Peak, GDA94 Technical Manual (ICSM), worked example:
    // -37 57 03.72030, 144 25 29.52440 -> zone 55 E 273741.297 N 5796489.777.
    // Published to the millimetre; tolerance 1 mm.
    EN fp = convert(utm, dms(144, 25, 29.52440), -dms(37, 57, 3.72030), 55);
    ASSERT_EQ(fp.status, 0);
    EXPECT_NEAR(fp.e, 273741.297, 0.001);
    EXPECT_NEAR(fp.n, 5796489.777, 0.001);

    // AMG zone 55 on the Australian National Spheroid (code 1), the reference
    // position of an EDI spectra file: longitude 145.5, latitude -30.26.
    // Expected from the Krueger series above; tolerance 1 mm.
    const Derived amg = derive({1, 1, 2, -177, 0, 0, 0, 500000, 10000000, 0.9996, 6});
    ASSERT_GT(amg.d[0], 0);
    EN p = convert(amg, 145.5, -30.26, 55);
    ASSERT_EQ(p.status, 0);
    double e = 0, n = 0;
    tm_krueger(6378160.0, 1 / 298.25, 0.9996, 147, 500000, 10000000, 145.5, -30.26, e, n);
    EXPECT_NEAR(p.e, e, 0.001);
    EXPECT_NEAR(p.n, n, 0.001);
    // The zone moves the central meridian by the zone width: zone 54 (141).
    EN z54 = convert(amg, 145.5, -30.26, 54);
    tm_krueger(6378160.0, 1 / 298.25, 0.9996, 141, 500000, 10000000, 145.5, -30.26, e, n);
    EXPECT_NEAR(z54.e, e, 0.001);
    EXPECT_NEAR(z54.n, n, 0.001);
}

TEST(Projection, ConicsPublishedAndIndependentValues) {
    // EPSG Guidance Note 7-2 (2019), Lambert Conic Conformal (2SP), Texas
    // South Central on NAD27 (Clarke 1866, code 3): false origin 27 50 N,
    // 99 00 W; parallels 28 23 N and 30 17 N; false easting 2000000 US ft.
    // Point 28 30 N, 96 00 W -> E 2963503.91 ftUS, N 254759.80 ftUS.
    // Published to 0.01 ftUS; tolerance half of that, 0.005 ftUS (1.5 mm).
    const Derived lcc = derive(
        {3, 3, 1, -99, dms(27, 50, 0), dms(28, 23, 0), dms(30, 17, 0), 2000000 * kUsFoot, 0, 1, 6});
    ASSERT_GT(lcc.d[0], 0);
    EN t = convert(lcc, -96, 28.5);
    ASSERT_EQ(t.status, 0);
    EXPECT_NEAR(t.e / kUsFoot, 2963503.91, 0.005);
    EXPECT_NEAR(t.n / kUsFoot, 254759.80, 0.005);

    // Snyder (1987) numerical example on Clarke 1866, parallels 29.5 and
    // 45.5, origin 23 N 96 W, point 35 N 75 W: Albers x 1885472.7 m,
    // y 1535925.0 m (published to 0.1 m; tolerance 0.05 m). The same case for
    // Albers and equidistant conic, and a Lambert case, against Snyder's
    // formulas worked above, tolerance 1 mm.
    const Conic clarke{kClarke1866A, kClarke1866E2};
    struct Row {
        int projection;
        Kind kind;
        double par1, par2, published_x, published_y;  // published 0 = none
    };
    const Row rows[] = {
        {4, Kind::aea, 29.5, 45.5, 1885472.7, 1535925.0},
        {5, Kind::eqdc, 29.5, 45.5, 0, 0},
        {3, Kind::lcc, 33, 45, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.projection);
        const Derived d = derive({3, r.projection, 1, -96, 23, r.par1, r.par2, 0, 0, 1, 6});
        ASSERT_GT(d.d[0], 0);
        EN p = convert(d, -75, 35);
        ASSERT_EQ(p.status, 0);
        if (r.published_x != 0) {
            EXPECT_NEAR(p.e, r.published_x, 0.05);
            EXPECT_NEAR(p.n, r.published_y, 0.05);
        }
        double x = 0, y = 0;
        conic(r.kind, clarke, r.par1, r.par2, 23, -96, 35, -75, x, y);
        EXPECT_NEAR(p.e, x, 0.001);
        EXPECT_NEAR(p.n, y, 0.001);
    }

    // Snyder (1987), equidistant conic on the sphere, same parallels, origin
    // and point: x 0.2952057 R, y 0.2424021 R. Sphere code 23 has R 6378137;
    // published to 1e-7 R, tolerance 0.5e-7 R (0.32 m).
    const double R = 6378137;
    const Derived sphere = derive({23, 5, 1, -96, 23, 29.5, 45.5, 0, 0, 1, 6});
    EN s = convert(sphere, -75, 35);
    ASSERT_EQ(s.status, 0);
    EXPECT_NEAR(s.e, 0.2952057 * R, 0.5e-7 * R);
    EXPECT_NEAR(s.n, 0.2424021 * R, 0.5e-7 * R);
}

TEST(Projection, PseudoMercatorPublishedAndIndependentValues) {
    // EPSG Guidance Note 7-2, Popular Visualisation Pseudo-Mercator:
    // 24 22 54.433 N, 100 20 00.000 W -> E -11169055.58 m, N 2800000.00 m.
    // The latitude is published to 0.001" (about 3 cm on the ground), so
    // the published pair is met within 0.05 m; the spherical formulas
    // E = a lambda, N = a ln tan(pi/4 + phi/2) with a = 6378137 within 1 mm.
    const Derived web = derive({20, 6, 1, 0, 0, 0, 0, 0, 0, 1, 0});
    ASSERT_GT(web.d[0], 0);
    const double lat = dms(24, 22, 54.433), lon = -dms(100, 20, 0);
    EN p = convert(web, lon, lat);
    ASSERT_EQ(p.status, 0);
    EXPECT_NEAR(p.e, -11169055.58, 0.05);
    EXPECT_NEAR(p.n, 2800000.00, 0.05);
    EXPECT_NEAR(p.e, 6378137.0 * lon * kDeg, 0.001);
    EXPECT_NEAR(p.n, 6378137.0 * std::log(std::tan(kPi / 4 + lat * kDeg / 2)), 0.001);
}

TEST(Projection, RefusedDefinitionsAndFailedConversions) {
    struct Row {
        const char* what;
        Definition def;
        bool usable;
    };
    const Row rows[] = {
        // Conic parallels whose sum is zero: PROJ refuses them.
        {"lcc -89/89", {12, 3, 1, 0, 0, -89, 89, 0, 0, 1, 6}, false},
        {"aea -30/30", {12, 4, 1, 0, 0, -30, 30, 0, 0, 1, 6}, false},
        {"eqdc -10/10", {12, 5, 1, 0, 0, -10, 10, 0, 0, 1, 6}, false},
        {"datum 0", {0, 2, 1, -177, 0, 0, 0, 500000, 0, 0.9996, 6}, false},
        {"datum 24", {24, 2, 1, -177, 0, 0, 0, 500000, 0, 0.9996, 6}, false},
        {"projection 0", {12, 0, 1, 0, 0, 0, 0, 0, 0, 1, 6}, false},
        {"projection 7", {12, 7, 1, 0, 0, 0, 0, 0, 0, 1, 6}, false},
        {"sphere", {23, 2, 1, -177, 0, 0, 0, 500000, 0, 0.9996, 6}, true},
        {"Everest modified", {22, 1, 2, -177, 0, 0, 0, 500000, 10000000, 0.9996, 6}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Derived d = derive(r.def);
        EXPECT_EQ(d.d[0] > 0, r.usable);
        EN p;
        p.e = p.n = 123;  // outputs keep their values on failure
        int zone = 1, st = 99;
        double lon = 10, lat = 10;
        LL2EN(&lon, &lat, &zone, &p.n, &p.e, d.d, &st);
        EXPECT_EQ(st == 0, r.usable);
        if (!r.usable) {
            EXPECT_EQ(p.e, 123);
            EXPECT_EQ(p.n, 123);
        }
    }
    // Every ellipsoid code gives a usable grid definition.
    for (int datum = 1; datum <= 23; ++datum) {
        SCOPED_TRACE(datum);
        EXPECT_GT(derive({datum, 2, 1, -177, 0, 0, 0, 500000, 0, 0.9996, 6}).d[0], 0);
    }
    // A grid projection needs a zone of at least 1; a latitude beyond the
    // pole is no point.
    const Derived utm = derive({20, 2, 1, -177, 0, 0, 0, 500000, 0, 0.9996, 6});
    EXPECT_EQ(convert(utm, 3, 50, 0).status, -1);
    const Derived web = derive({20, 6, 1, 0, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(convert(web, 0, 95).status, -2);
}
