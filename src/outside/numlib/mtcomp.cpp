// MTCOMP: the impedance tensor of one frequency from its cross-power spectra.
#include <cmath>
#include <complex>

#include "qnd_numlib.h"

namespace {

using cd = std::complex<double>;
// Stands in output slots that have no estimate, so a caller can tell an absent value from a
// computed zero.
constexpr float kMissing = -1.0e32f;
constexpr double kPi = 3.14159265358979323846;

// Borrowed view of the caller's 49 floats, which must outlive it. The diagonal holds powers, the
// lower triangle the real parts and the upper triangle the imaginary parts: cross(3, 1) is {m[2],
// m[14]}.
struct Spectra {
    const float* m;
    // Element (row i, column j) of the packed matrix, 1-based.
    double at(int i, int j) const { return m[(j - 1) * 7 + (i - 1)]; }
    // <ch_i ch_j*>
    cd cross(int i, int j) const {
        if (i == j) return {at(i, i), 0.0};
        // Swapping the channels gives the conjugate, so cross(1, 3) is {m[2], -m[14]}.
        if (i > j) return {at(i, j), at(j, i)};
        return {at(j, i), -at(i, j)};
    }
};

// Z = <C B*> <A B*>^-1 for the row channel c, inputs (a1, a2), references (b1, b2).
struct Row {
    cd z1, z2;
};

// Fills the input-by-reference matrix and its determinant without inverting it. The determinant is
// judged against the size of its own products, so the units of the spectra don't matter: four
// equal elements of 1 give det 0 against scale 2 and are refused.
bool solve_2x2(const Spectra& s, int a1, int a2, int b1, int b2, cd& m00, cd& m01, cd& m10,
               cd& m11, cd& det) {
    m00 = s.cross(a1, b1);
    m01 = s.cross(a1, b2);
    m10 = s.cross(a2, b1);
    m11 = s.cross(a2, b2);
    det = m00 * m11 - m01 * m10;
    const double scale = std::abs(m00) * std::abs(m11) + std::abs(m01) * std::abs(m10);
    if (!std::isfinite(scale) || !std::isfinite(std::abs(det))) return false;
    return scale > 0 && std::abs(det) > 1e-12 * scale;
}

// Multiplies the row (e1, e2) by the adjugate and divides by det. Call it only after solve_2x2
// returned true for the same b1 and b2; otherwise det may be zero.
Row estimate(const Spectra& s, int c, const cd& m00, const cd& m01, const cd& m10, const cd& m11,
             const cd& det, int b1, int b2) {
    const cd e1 = s.cross(c, b1), e2 = s.cross(c, b2);
    return {(e1 * m11 - e2 * m10) / det, (-e1 * m01 + e2 * m00) / det};
}

// Share of the row channel's power that the two references predict.
float coherence_of(const Spectra& s, int c, int b1, int b2) {
    cd m00, m01, m10, m11, det;
    // The references serve as inputs too, which makes this a least-squares fit on them. A singular
    // pair loses this coherence only, not the whole call.
    if (!solve_2x2(s, b1, b2, b1, b2, m00, m01, m10, m11, det)) return kMissing;
    const double power = s.at(c, c);
    // Written as a negation so that NaN is refused as well.
    if (!(power > 0)) return kMissing;
    const Row r = estimate(s, c, m00, m01, m10, m11, det, b1, b2);
    const double predicted = std::real(r.z1 * s.cross(b1, c) + r.z2 * s.cross(b2, c));
    return static_cast<float>(predicted / power);
}

// For z = 3 + 4i and f = 5, rho is 0.2 * 25 / 5 = 1 and phase about 53.13 degrees; atan2 keeps the
// quadrant, so phase spans -180 to 180.
void rho_phase(const cd& z, double f, float& rho, float& phase) {
    if (!(f > 0)) {
        rho = phase = kMissing;
        return;
    }
    rho = static_cast<float>(0.2 * std::norm(z) / f);
    phase = static_cast<float>(std::atan2(z.imag(), z.real()) * 180.0 / kPi);
}

// Slots are 1-based channel numbers; 0 marks an absent channel and passes only where the channel
// is optional.
bool valid_slot(int v, bool required) { return required ? (v >= 1 && v <= 7) : (v >= 0 && v <= 7); }

}  // namespace

QND_EXPORT void MTCOMP(const float* frequency, const float* rotation, const float* averaging_time,
                       const int* channel_slots, const float* spectra, float* impedance,
                       float* coherence, float* resistivity, float* phase,
                       float* local_resistivity, float* local_phase, int* status) {
    // Tests each pointer, because it also runs when the argument check has just found a null one.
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
    // Both reference slots are needed; with one alone the estimate falls back to hx and hy.
    const bool remote = rx > 0 && ry > 0;
    const int b1 = remote ? rx : hx, b2 = remote ? ry : hy;

    cd m00, m01, m10, m11, det;
    if (!solve_2x2(s, hx, hy, b1, b2, m00, m01, m10, m11, det)) return fail(2);
    const int rows[3] = {ex, ey, hz};
    Row z[3];
    for (int r = 0; r < 3; ++r) {
        if (rows[r] == 0) continue;
        z[r] = estimate(s, rows[r], m00, m01, m10, m11, det, b1, b2);
        if (!std::isfinite(std::abs(z[r].z1)) || !std::isfinite(std::abs(z[r].z2))) return fail(2);
    }

    // Clearing comes after the last failure exit and before the first result, so an absent hz row
    // keeps kMissing.
    fill_missing();
    const double f = *frequency;
    for (int r = 0; r < 3; ++r) {
        if (rows[r] == 0) continue;
        const cd cols[2] = {z[r].z1, z[r].z2};
        for (int c = 0; c < 2; ++c) {
            // Real and imaginary part vary fastest, then row, then column: row 1, column 1 lands
            // in impedance[8] and [9].
            impedance[0 + 2 * r + 6 * c] = static_cast<float>(cols[c].real());
            impedance[1 + 2 * r + 6 * c] = static_cast<float>(cols[c].imag());
        }
        coherence[r] = coherence_of(s, rows[r], hx, hy);
        coherence[r + 3] = remote ? coherence_of(s, rows[r], rx, ry) : coherence[r];
    }
    // Only the ex and ey rows have these values, stored column by column: ex/hx, ey/hx, ex/hy,
    // ey/hy.
    for (int r = 0; r < 2; ++r) {
        rho_phase(z[r].z1, f, resistivity[r], phase[r]);
        rho_phase(z[r].z2, f, resistivity[r + 2], phase[r + 2]);
    }

    // The local estimate beside it, for comparison.
    cd l00, l01, l10, l11, ldet;
    // A singular local matrix leaves the local outputs at kMissing, and the call still reports
    // status 0.
    if (solve_2x2(s, hx, hy, hx, hy, l00, l01, l10, l11, ldet)) {
        for (int r = 0; r < 2; ++r) {
            const Row l = estimate(s, rows[r], l00, l01, l10, l11, ldet, hx, hy);
            rho_phase(l.z1, f, local_resistivity[r], local_phase[r]);
            rho_phase(l.z2, f, local_resistivity[r + 2], local_phase[r + 2]);
        }
    }
    if (status) *status = 0;
}
