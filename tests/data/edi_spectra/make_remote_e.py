#!/usr/bin/env python3
"""A spectra EDI file whose remote reference is a pair of electric channels,
and the impedance expected from it.

Writes, beside this script:
  remote_e.edi           one >=SPECTRASECT section of seven channels laid out
                         as a Phoenix MTU file with an electric remote
                         reference writes them: HX, HY, HZ, EX, EY at the
                         site, then a second EX and EY (ids 256 and 257) at
                         Y=45000 m
  remote_e_expected.csv  per frequency and component the apparent
                         resistivity and phase of the remote-reference
                         impedance Z = <E R*> <H R*>^-1, R the second EX
                         and EY, worked out from the values as written

The cross powers come from four independent sources: the two polarisations
of the incident field, which every channel sees, and two noise sources
that only the site's HX and HY see. So the remote-reference estimate
returns the tensor the file was built from, while the local estimate
(<E H*> <H H*>^-1) is biased by the magnetic noise and the tensor of the
remote electric pair is another one: the three answers differ. The
expected values are computed again from the file's text after writing,
with Python's complex numbers (no extra packages, nothing of the program's
code). Run with python3; the C++ test reads both files.
"""

import cmath
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

FREQUENCIES = [320.0, 40.0, 5.6, 0.7]


def tensor(f, rho_xy, phi_xy, rho_yx, phi_yx, small):
    """Zxx, Zxy, Zyx, Zyy in field units (rho = 0.2 |Z|^2 / f)."""
    def z(rho, phi):
        return cmath.rect(math.sqrt(rho * f / 0.2), math.radians(phi))
    return [small * z(rho_xy, phi_xy), z(rho_xy, phi_xy), z(rho_yx, phi_yx),
            -0.5 * small * z(rho_yx, phi_yx)]


def site_tensor(f, k):
    # Phases near -90 + 180 for Zyx: the stored phase of EyHx crosses the fold.
    return tensor(f, 100.0 * (1 + 0.3 * k), 45.0 + 5 * k, 40.0 * (1 + 0.2 * k),
                  -135.0 + 6 * k, 0.15)


def remote_tensor(f, k):
    return tensor(f, 900.0, 30.0 - 3 * k, 700.0, -160.0 + 2 * k, 0.05)


def channels(f, k):
    """Coefficients of the seven channels on the four sources (s1, s2, n1, n2)."""
    zs = site_tensor(f, k)
    zr = remote_tensor(f, k)
    hx = [1.0, 0.0, 0.6 + 0.2j, 0.0]
    hy = [0.0, 1.0, 0.0, 0.5 - 0.3j]
    hz = [0.1 - 0.05j, -0.2 + 0.1j, 0.0, 0.0]
    ex = [zs[0], zs[1], 0.0, 0.0]
    ey = [zs[2], zs[3], 0.0, 0.0]
    rx = [zr[0], zr[1], 0.0, 0.0]
    ry = [zr[2], zr[3], 0.0, 0.0]
    return [hx, hy, hz, ex, ey, rx, ry]


POWERS = [2.0e-6, 1.5e-6, 1.0e-6, 1.2e-6]


def cross(a, b):
    return sum(p * x * y.conjugate() for p, x, y in zip(POWERS, a, b))


def packed(chs):
    """7 x 7 values row by row: auto-powers on the diagonal, Re <ci cj*>
    below it (row i > column j), Im <cj ci*> above it (row i < column j)."""
    rows = []
    for i in range(7):
        row = []
        for j in range(7):
            if i == j:
                v = cross(chs[i], chs[i]).real
            elif i > j:
                v = cross(chs[i], chs[j]).real
            else:
                v = cross(chs[j], chs[i]).imag
            row.append(v)
        rows.append(row)
    return rows


def fmt(v):
    return "%12.5E" % v


def write_edi(path):
    lines = [
        ">HEAD", "",
        '    DATAID="RE-0537A"',
        '    ACQBY="Phoenix"',
        "    ACQDATE=07/28/14",
        "    FILEDATE=08/01/14",
        "    LAT=-22:49:25.4",
        "    LONG=139:17:40.9",
        "    ELEV=158",
        "    EMPTY=1.0E+32", "",
        ">INFO", "",
        "    Reference Field: Remote E - Ref.", "",
        ">=DEFINEMEAS", "",
        "    MAXCHAN=7",
        "    REFTYPE=CART",
        "    REFLAT=-22:49:25.4",
        "    REFLONG=139:17:40.9",
        "    REFELEV=158", "",
        ">HMEAS ID=05371.0537 CHTYPE=HX X=8.5 Y=8.5 AZM=0 ACQCHAN=CH3",
        ">HMEAS ID=05372.0537 CHTYPE=HY X=-8.5 Y=8.5 AZM=90 ACQCHAN=CH4",
        ">HMEAS ID=05373.0537 CHTYPE=HZ X=21.2 Y=-21.2 AZM=0 ACQCHAN=CH5",
        ">EMEAS ID=05374.0537 CHTYPE=EX X=-50.0 Y=-0.0 X2=50.0 Y2=0.0 ACQCHAN=CH1",
        ">EMEAS ID=05375.0537 CHTYPE=EY X=22.4 Y=-44.7 X2=-22.4 Y2=44.7 ACQCHAN=CH2",
        ">EMEAS ID=256 CHTYPE=EX X=-50.0 Y=45000.0 X2=50.0 Y2=45000.0 ACQCHAN=CH6",
        ">EMEAS ID=257 CHTYPE=EY X=0.0 Y=44950.0 X2=0.0 Y2=45050.0 ACQCHAN=CH7", "",
        ">=SPECTRASECT",
        '   SECTID="RE-0537A"',
        "   NCHAN=7",
        "   NFREQ=%d" % len(FREQUENCIES),
        "    // 7",
        "     05371.0537", "     05372.0537", "     05373.0537", "     05374.0537",
        "     05375.0537", "     256", "     257", "",
    ]
    for k, f in enumerate(FREQUENCIES):
        lines.append(">SPECTRA  FREQ=%.3E ROTSPEC=0 BW=%.4E AVGT=%.4E // 49"
                     % (f, f / 4, 4000.0 + 100 * k))
        for row in packed(channels(f, k)):
            lines.append(" " + " ".join(fmt(v) for v in row))
    lines.append(">END")
    with open(path, "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


def read_blocks(path):
    """Frequency and 7 x 7 values of each block, as the file writes them."""
    blocks = []
    with open(path) as f:
        for line in f:
            t = line.strip()
            if t.startswith(">SPECTRA"):
                freq = float(t.split("FREQ=")[1].split()[0])
                blocks.append((freq, []))
            elif blocks and not t.startswith(">") and t and len(blocks[-1][1]) < 49:
                blocks[-1][1].extend(float(v) for v in t.split())
    return blocks


def power(values, i, j):
    """<ci cj*> (positions from 1) of a block's written values."""
    at = lambda r, c: values[(r - 1) * 7 + (c - 1)]
    if i == j:
        return complex(at(i, i), 0.0)
    if i > j:
        return complex(at(i, j), at(j, i))
    return complex(at(j, i), -at(i, j))


def estimate(values, e, h1, h2, r1, r2):
    """Row of Z for channel e: <E R*> <H R*>^-1, by Cramer's rule."""
    a, b = power(values, h1, r1), power(values, h1, r2)
    c, d = power(values, h2, r1), power(values, h2, r2)
    e1, e2 = power(values, e, r1), power(values, e, r2)
    det = a * d - b * c
    return [(e1 * d - e2 * c) / det, (e2 * a - e1 * b) / det]


def rho_phase(z, f):
    phase = math.degrees(math.atan2(z.imag, z.real))
    if phase < -90:
        phase += 360
    return 0.2 * abs(z) ** 2 / f, phase


def main():
    edi = os.path.join(HERE, "remote_e.edi")
    write_edi(edi)
    names = ["ExHx", "ExHy", "EyHx", "EyHy"]
    rows = ["frequency,component,rho,phase"]
    worst_exact = 0.0
    least_gap_local = least_gap_swapped = math.inf
    for k, (f, values) in enumerate(read_blocks(edi)):
        exact = site_tensor(f, k)
        for r, e in enumerate((4, 5)):
            remote = estimate(values, e, 1, 2, 6, 7)
            local = estimate(values, e, 1, 2, 1, 2)
            swapped = estimate(values, e + 2, 1, 2, 1, 2)  # the remote pair as if local
            for c in range(2):
                z = remote[c]
                rho, phase = rho_phase(z, f)
                rows.append("%.9g,%s,%.9g,%.9g" % (f, names[2 * r + c], rho, phase))
                worst_exact = max(worst_exact, abs(z - exact[2 * r + c]) / abs(exact[2 * r + c]))
                least_gap_local = min(least_gap_local, abs(local[c] - z) / abs(z))
                least_gap_swapped = min(least_gap_swapped, abs(swapped[c] - z) / abs(z))
    with open(os.path.join(HERE, "remote_e_expected.csv"), "w", newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    print("remote-reference estimate against the tensor the file was built from: "
          "largest relative difference %.2e" % worst_exact)
    print("smallest relative difference of the local estimate: %.3f" % least_gap_local)
    print("smallest relative difference with the remote pair taken as the site's own: %.3f"
          % least_gap_swapped)


if __name__ == "__main__":
    main()
