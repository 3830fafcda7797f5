// One coordinate-system definition (CoordSystem), its code tables, and the
// small text services both Pelorin and the control library QNDProjection use
// on it: preparing a fresh record, degree-minute-second angle texts and
// locale-independent number texts.
//
// Header-only and Qt Core only: the control library links none of Pelorin's
// code, so whatever both sides need about the record lives here.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace qnd {

constexpr int kDerivedParameterCount = 20;

// Field order and names are those every stored form of a definition uses.
struct CoordSystem {
    bool valid = false;  // derived, usable for conversions
    QString Name;        // display name, optionally "|" and an ER Mapper name
    int projection = 0;  // ProjectionCode
    int datum = 0;       // DatumCode (the ellipsoid)
    int hemisphere = 0;  // HemisphereCode
    double Origin_Longitude = 0;
    double Origin_Latitude = 0;
    double Standard_parallel_1 = 0;
    double Standard_parallel_2 = 0;
    double scale_factor = 0;
    double false_easting = 0;
    double false_northing = 0;
    int zone_number = 0;
    double zone_width = 0;
    std::array<double, kDerivedParameterCount> derived_parameters{};  // element 1 is [0]
};

// ---- code tables --------------------------------------------------------------

enum ProjectionCode : int {
    kLocalGrid = 0,
    kAustralianMapGrid = 1,
    kUniversalTransverseMercator = 2,
    kLambertConformal = 3,
    kAlbersEqualArea = 4,
    kEquidistantConic = 5,
    kEpsg3857 = 6,
};
constexpr int kProjectionCount = 7;

inline const QStringList& projection_names() {
    static const QStringList names = {
        QStringLiteral("Local Grid"),
        QStringLiteral("Australian Map Grid"),
        QStringLiteral("Universal Transverse Mercator"),
        QStringLiteral("Lambert Conformal"),
        QStringLiteral("Albers Equal Area"),
        QStringLiteral("Equidistant Conic"),
        QStringLiteral("EPSG: 3857"),
    };
    return names;
}

struct SpheroidEntry {
    int code;
    const char* name;
};

// In list order; the code, not the position, is what a definition stores.
inline constexpr std::array<SpheroidEntry, 23> kSpheroids = {{
    {1, "Australian National Spheroid"},
    {2, "International Spheroid"},
    {3, "Clark 1866"},
    {4, "Clark 1880"},
    {5, "Bessel 1841"},
    {6, "Airy 1830"},
    {7, "Everest 1830 (1937 Adjustment)"},
    {21, "Everest 1830 (1967 Adjustment)"},
    {22, "Everest 1830 (Modified)"},
    {8, "Fischer 1960"},
    {9, "Fischer 1968"},
    {10, "GRS67"},
    {11, "GRS75"},
    {12, "GRS80/GDA94/MGA94"},
    {13, "Hayford 1910 (International)"},
    {14, "Hough 1956"},
    {15, "Krassovsky 1940"},
    {16, "South American 1969"},
    {17, "WGS60"},
    {18, "WGS66"},
    {19, "WGS72"},
    {20, "WGS84"},
    {23, "Mercator (Spherical)"},
}};

enum HemisphereCode : int { kNorthernHemisphere = 1, kSouthernHemisphere = 2 };

inline const QStringList& hemisphere_names() {
    static const QStringList names = {QStringLiteral("Northern Hemisphere"),
                                      QStringLiteral("Southern Hemisphere")};
    return names;
}

// Angle kinds of the degree-minute-second texts.
enum AngleKind : int { kLatitude = -1, kPlainAngle = 0, kLongitude = 1 };

// ---- numbers as machines read them ---------------------------------------------

// Shortest text that reads back to exactly `v`, point as decimal sign
// ("0.99962", "500000.4", "-177", "10000000", "1e+20").
// Plain (fixed) notation for magnitudes from 1e-6 to 1e15, the shorter of
// the two notations beyond.
inline QString shortest_number_text(double v) {
    char buf[400];
    const double a = std::fabs(v);
    const bool plain = a == 0.0 || (a >= 1e-6 && a < 1e15);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

namespace detail {

// Length of the number at the start of `s`: optional sign, digits with an
// optional fraction, and an exponent when digits follow its E; 0 when no
// digit comes before the exponent.
inline std::size_t number_prefix(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t exp_digits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++exp_digits;
        if (exp_digits > 0) i = j;
    }
    return i;
}

// The value of the first `n` characters of `s`, a number as number_prefix
// measures it; false, leaving `value` alone, when it is out of range.
inline bool number_value(const std::string& s, std::size_t n, double& value) {
    const char* first = s.data();
    const char* last = first + n;
    if (first != last && *first == '+') ++first;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && std::isfinite(value);
}

}  // namespace detail

// The whole text, blanks around it allowed, is one number with a point as
// decimal sign (optional sign, digits, optional fraction and exponent).
inline bool parse_full_number(const QString& text, double& value) {
    const std::string s = text.trimmed().toStdString();
    const std::size_t n = detail::number_prefix(s);
    return n > 0 && n == s.size() && detail::number_value(s, n, value);
}

inline bool is_number(const QString& text) {
    double v;
    return parse_full_number(text, v);
}

// The leading number of a text, blanks inside it ignored, point as decimal
// sign; 0 when the text does not begin with a number (the lenient reading of
// typed values).
inline double leading_number(const QString& text) {
    std::string s;
    for (QChar c : text)
        if (c != QLatin1Char(' ')) s += static_cast<char>(c.unicode() < 128 ? c.unicode() : '?');
    const std::size_t n = detail::number_prefix(s);
    double v = 0;
    if (n == 0 || !detail::number_value(s, n, v)) return 0.0;
    return v;
}

// Nearest whole number, a half to the even neighbour; false outside the
// 32-bit range.
inline bool round_half_even_to_int(double v, int& out) {
    if (!std::isfinite(v)) return false;
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(r);
    return true;
}

// ---- FileUtility's coordinate-system services -------------------------------

// The record a fresh editor starts from: a Local Grid with the usual grid
// parameters filled in, not derived.
inline void init_coordinate_system(CoordSystem& cs) {
    cs = CoordSystem{};
    cs.valid = false;
    cs.Name.clear();
    cs.projection = kLocalGrid;
    cs.datum = 1;
    cs.hemisphere = kSouthernHemisphere;
    cs.scale_factor = 0.9996;
    cs.zone_width = 6.0;
}

// Reads an angle text into decimal degrees. Accepted: decimal degrees
// ("-33.5"), degrees and minutes, or degrees, minutes and seconds, separated
// by blanks or colons ("-177 0 0.00", "33:30:15.5"); a leading sign applies
// to the whole angle; a hemisphere letter before or after (N/S for
// latitudes, E/W for longitudes, any of them for plain angles) gives the
// sign. Minutes and seconds lie in 0 to below 60 and only the last part may
// carry a fraction. Returns false, leaving `degrees` alone, for anything else.
inline bool parse_dms_angle(const QString& text, double& degrees, int kind) {
    QString t = text.trimmed().toUpper();
    if (t.isEmpty()) return false;
    double letter_sign = 1.0;
    auto take_letter = [&](QChar c) -> bool {
        const bool lat_ok = kind <= 0 && (c == QLatin1Char('N') || c == QLatin1Char('S'));
        const bool lon_ok = kind >= 0 && (c == QLatin1Char('E') || c == QLatin1Char('W'));
        if (!lat_ok && !lon_ok) return false;
        if (c == QLatin1Char('S') || c == QLatin1Char('W')) letter_sign = -1.0;
        return true;
    };
    if (t.back().isLetter()) {
        if (!take_letter(t.back())) return false;
        t.chop(1);
    } else if (t.front().isLetter()) {
        if (!take_letter(t.front())) return false;
        t.remove(0, 1);
    }
    t = t.trimmed();
    double sign = letter_sign;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        if (t.front() == QLatin1Char('-')) {
            if (letter_sign < 0) return false;  // "-33 S" is ambiguous
            sign = -1.0;
        }
        t.remove(0, 1);
    }
    t.replace(QLatin1Char(':'), QLatin1Char(' '));
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3) return false;
    double v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.startsWith(QLatin1Char('-')) || p.startsWith(QLatin1Char('+'))) return false;
        if (!parse_full_number(p, v[i])) return false;
        if (p.contains(QLatin1Char('E'))) return false;
        const bool last = i == parts.size() - 1;
        if (!last && v[i] != std::floor(v[i])) return false;
        if (i > 0 && v[i] >= 60.0) return false;
    }
    degrees = sign * (v[0] + v[1] / 60.0 + v[2] / 3600.0);
    if (degrees == 0.0) degrees = 0.0;  // no negative zero
    return true;
}

// Degree-minute-second text of an angle: "[-]D M S.SS", seconds with two
// decimals, or more (up to ten) where two would not read back to the same
// value. The angle kind is accepted for symmetry with parse_dms_angle; all
// kinds use the same form.
inline QString format_dms_angle(double degrees, int kind) {
    (void)kind;
    if (!std::isfinite(degrees)) return QStringLiteral("0 0 0.00");
    const bool negative = degrees < 0;
    const double a = std::fabs(degrees);
    QString best;
    for (int decimals = 2; decimals <= 10; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const double total = std::round(a * 3600.0 * scale) / scale;  // seconds
        double d = std::floor(total / 3600.0);
        double rem = total - d * 3600.0;
        double m = std::floor(rem / 60.0);
        double s = rem - m * 60.0;
        if (s < 0) s = 0;
        if (s >= 60.0 - 0.5 / scale) {
            s = 0;
            m += 1;
        }
        if (m >= 60) {
            m -= 60;
            d += 1;
        }
        const bool zero = d == 0 && m == 0 && s < 0.5 / scale;
        best = QStringLiteral("%1%2 %3 %4")
                   .arg(negative && !zero ? QStringLiteral("-") : QString())
                   .arg(static_cast<qlonglong>(d))
                   .arg(static_cast<qlonglong>(m))
                   .arg(s, 0, 'f', decimals);
        double back = 0;
        if (parse_dms_angle(best, back, kind) && back == (degrees == 0.0 ? 0.0 : degrees)) break;
    }
    return best;
}

}  // namespace qnd

Q_DECLARE_METATYPE(qnd::CoordSystem)
