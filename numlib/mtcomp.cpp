// MTCOMP: the impedance tensor of one frequency from its cross-power spectra.
#include <cmath>
#include <complex>

#include "qnd_numlib.h"

namespace {

using cd = std::complex<double>;
// Marks an output without a result: an absent channel, a frequency that is not positive, or
// everything when the call fails.
constexpr float kMissing = -1.0e32f;
constexpr double kPi = 3.14159265358979323846;

struct Spectra {
    const float* m;
    // Element (row i, column j) of the packed matrix, 1-based.
    double at(int i, int j) const { return m[(j - 1) * 7 + (i - 1)]; }
    // <ch_i ch_j*>
    cd cross(int i, int j) const {
        if (i == j) return {at(i, i), 0.0};
        // Powers lie on the diagonal, real parts below it and imaginary parts above. For i = 4, j
        // = 1 this reads m[3] + i m[21]; with the channels swapped the next line gives the
        // conjugate, m[3] - i m[21].
        if (i > j) return {at(i, j), at(j, i)};
        return {at(j, i), -at(i, j)};
    }
};

// The cross powers <A B*> of the inputs (a1, a2) with the references
// (b1, b2), for solving Z = <C B*> <A B*>^-1 row by row.
struct System {
    // Kept with the matrix so that estimate correlates its row channel with the same references.
    int b1, b2;
    cd m00, m01, m10, m11, det;
};

struct Row {
    cd z1, z2;
};

// False when the system is singular or not finite.
bool make_system(const Spectra& s, int a1, int a2, int b1, int b2, System& m) {
    m = {b1, b2, s.cross(a1, b1), s.cross(a1, b2), s.cross(a2, b1), s.cross(a2, b2), {}};
    m.det = m.m00 * m.m11 - m.m01 * m.m10;
    // The determinant is compared with the size of its two products, which makes the test
    // independent of the channels' units. Proportional inputs cancel the products and are refused;
    // so is an input with zero cross powers, where scale is 0.
    const double scale = std::abs(m.m00) * std::abs(m.m11) + std::abs(m.m01) * std::abs(m.m10);
    if (!std::isfinite(scale) || !std::isfinite(std::abs(m.det))) return false;
    return scale > 0 && std::abs(m.det) > 1e-12 * scale;
}

// The row of Z for the row channel c.
Row estimate(const Spectra& s, int c, const System& m) {
    const cd e1 = s.cross(c, m.b1), e2 = s.cross(c, m.b2);
    // Cramer's rule for z1 m00 + z2 m10 = e1 and z1 m01 + z2 m11 = e2. Dividing by det relies on
    // make_system having returned true for m.
    return {(e1 * m.m11 - e2 * m.m10) / m.det, (-e1 * m.m01 + e2 * m.m00) / m.det};
}

// Share of the row channel's power that the two references predict.
float coherence_of(const Spectra& s, int c, int b1, int b2) {
    System m;
    // The two channels act as inputs and references at once, which makes the row a least-squares
    // prediction of c.
    if (!make_system(s, b1, b2, b1, b2, m)) return kMissing;
    const double power = s.at(c, c);
    if (!(power > 0)) return kMissing;
    const Row r = estimate(s, c, m);
    const double predicted = std::real(r.z1 * s.cross(b1, c) + r.z2 * s.cross(b2, c));
    return static_cast<float>(predicted / power);
}

void rho_phase(const cd& z, double f, float& rho, float& phase) {
    if (!(f > 0)) {
        rho = phase = kMissing;
        return;
    }
    // Z = 3 + 4i at f = 10 gives 0.2 * 25 / 10 = 0.5 and a phase of 53.13 degrees; atan2 keeps the
    // quadrant.
    rho = static_cast<float>(0.2 * std::norm(z) / f);
    phase = static_cast<float>(std::atan2(z.imag(), z.real()) * 180.0 / kPi);
}

// Slot 0 means the channel is absent, which only optional channels may be.
bool valid_slot(int v, bool required) { return required ? (v >= 1 && v <= 7) : (v >= 0 && v <= 7); }

}  // namespace

QND_EXPORT void MTCOMP(const float* frequency, const float* rotation, const float* averaging_time,
                       const int* channel_slots, const float* spectra, float* impedance,
                       float* coherence, float* resistivity, float* phase, float* local_resistivity,
                       float* local_phase, int* status) {
    // Each pointer is tested because this also runs when the call fails over a null output.
    auto fill_missing = [&] {
        for (int i = 0; i < 12; ++i)
            if (impedance) impedance[i] = kMissing;
        for (int i = 0; i < 6; ++i)
            if (coherence) coherence[i] = kMissing;
        for (float* out : {resistivity, phase, local_resistivity, local_phase})
            if (out)
                for (int i = 0; i < 4; ++i) out[i] = kMissing;
    };
    auto fail = [&](int code) {
        fill_missing();
        if (status) *status = code;
    };
    if (!frequency || !channel_slots || !spectra || !impedance || !coherence || !resistivity ||
        !phase || !local_resistivity || !local_phase)
        return fail(1);

    const int hx = channel_slots[0], hy = channel_slots[1], hz = channel_slots[2];
    const int ex = channel_slots[3], ey = channel_slots[4];
    const int rx = channel_slots[5], ry = channel_slots[6];
    if (!valid_slot(hx, true) || !valid_slot(hy, true) || !valid_slot(ex, true) ||
        !valid_slot(ey, true) || !valid_slot(hz, false) || !valid_slot(rx, false) ||
        !valid_slot(ry, false))
        return fail(1);

    const Spectra s{spectra};
    // Both remote slots are needed; with only one, the local magnetic channels are the references.
    const bool remote = rx > 0 && ry > 0;
    const int b1 = remote ? rx : hx, b2 = remote ? ry : hy;

    System m;
    if (!make_system(s, hx, hy, b1, b2, m)) return fail(2);
    const int rows[3] = {ex, ey, hz};
    Row z[3];
    for (int r = 0; r < 3; ++r) {
        if (rows[r] == 0) continue;
        z[r] = estimate(s, rows[r], m);
        if (!std::isfinite(std::abs(z[r].z1)) || !std::isfinite(std::abs(z[r].z2))) return fail(2);
    }

    // No failure exit follows, so a failed call never leaves partial results. An absent hz row
    // keeps the missing value set here.
    fill_missing();
    const double f = *frequency;
    for (int r = 0; r < 3; ++r) {
        if (rows[r] == 0) continue;
        const cd cols[2] = {z[r].z1, z[r].z2};
        for (int c = 0; c < 2; ++c) {
            // Real and imaginary parts alternate, rows vary before columns: row ey, second column
            // goes to elements 8 and 9.
            impedance[0 + 2 * r + 6 * c] = static_cast<float>(cols[c].real());
            impedance[1 + 2 * r + 6 * c] = static_cast<float>(cols[c].imag());
        }
        coherence[r] = coherence_of(s, rows[r], hx, hy);
        coherence[r + 3] = remote ? coherence_of(s, rows[r], rx, ry) : coherence[r];
    }
    for (int r = 0; r < 2; ++r) {
        rho_phase(z[r].z1, f, resistivity[r], phase[r]);
        rho_phase(z[r].z2, f, resistivity[r + 2], phase[r + 2]);
    }

    // The local estimate beside it, for comparison.
    System local;
    // If only the local system is singular, its outputs stay missing and the status is still 0.
    if (make_system(s, hx, hy, hx, hy, local)) {
        for (int r = 0; r < 2; ++r) {
            const Row l = estimate(s, rows[r], local);
            rho_phase(l.z1, f, local_resistivity[r], local_phase[r]);
            rho_phase(l.z2, f, local_resistivity[r + 2], local_phase[r + 2]);
        }
    }
    if (status) *status = 0;
}
