// Finite-element solution of the 2-D MT equations on an Occam2D mesh.
//
// Each rectangle is cut by its diagonals into four linear triangles around
// a centre node. TE solves  div grad E = i w mu sigma E  for the strike
// electric field on the mesh with air rows added above; TM solves
// div (rho grad H) = i w mu H  for the strike magnetic field on the ground
// only. The outer edges take the fields of 1-D earths made of the edge
// columns. The surface impedance comes from the reaction (boundary flux) of
// the solved system at the site node: the ground-side element rows applied
// to the solution equal the flux integral of the normal derivative against
// the node's shape function (Wannamaker, Stodt & Rijo 1987; the usual
// post-processing of a Galerkin solution), which is far more accurate than a
// one-sided difference down the first row.
#include "mt2d.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace numlib::mt2d {

namespace {

// The corners of a rectangle and its centre as local nodes 0..4 (top left,
// top right, bottom left, bottom right, centre), and the local nodes of its
// four triangles (0 top, 1 left, 2 bottom, 3 right).
constexpr int local_tri[4][3] = {{0, 1, 4}, {0, 4, 2}, {2, 4, 3}, {1, 3, 4}};

// Node numbering on a grid of C x R rectangles, column by column: the R + 1
// corners of node line j, then the R centres of column j. Meshes are wide
// and shallow, so numbering the unknowns down the node lines keeps the
// band of the solved matrix as narrow as one node line.
struct Grid {
    int C = 0, R = 0;
    std::vector<double> y;      // node positions across, C + 1
    std::vector<double> z;      // node depths, R + 1
    std::vector<double> sigma;  // per triangle, as Section

    int corner(int j, int k) const { return j * (2 * R + 1) + k; }
    int centre(int j, int k) const { return j * (2 * R + 1) + R + 1 + k; }
    int nodes() const { return (C + 1) * (R + 1) + C * R; }
    double sig(int j, int k, int t) const {
        return sigma[(static_cast<std::size_t>(k) * C + j) * 4 + t];
    }
    // The five nodes of rectangle (j, k) in the order of local_tri.
    std::array<int, 5> rect(int j, int k) const {
        return {corner(j, k), corner(j + 1, k), corner(j, k + 1), corner(j + 1, k + 1),
                centre(j, k)};
    }
    // The three nodes of triangle t of rectangle (j, k), counter-clockwise
    // is not needed: areas are taken as absolute values.
    std::array<int, 3> tri(int j, int k, int t) const {
        const auto r = rect(j, k);
        return {r[local_tri[t][0]], r[local_tri[t][1]], r[local_tri[t][2]]};
    }
    std::array<double, 2> pos(int node) const {
        const int j = node / (2 * R + 1), m = node % (2 * R + 1);
        if (m <= R) return {y[j], z[m]};
        const int k = m - R - 1;
        return {0.5 * (y[j] + y[j + 1]), 0.5 * (z[k] + z[k + 1])};
    }
};

// Stiffness (grad.grad) and mass of a linear triangle.
void element(const Grid& g, const std::array<int, 3>& n, double K[3][3], double M[3][3]) {
    const auto p0 = g.pos(n[0]), p1 = g.pos(n[1]), p2 = g.pos(n[2]);
    const double b[3] = {p1[1] - p2[1], p2[1] - p0[1], p0[1] - p1[1]};
    const double c[3] = {p2[0] - p1[0], p0[0] - p2[0], p1[0] - p0[0]};
    const double area =
        0.5 * std::abs((p1[0] - p0[0]) * (p2[1] - p0[1]) - (p2[0] - p0[0]) * (p1[1] - p0[1]));
    for (int a = 0; a < 3; ++a)
        for (int d = 0; d < 3; ++d) {
            K[a][d] = (b[a] * b[d] + c[a] * c[d]) / (4.0 * area);
            M[a][d] = area / 12.0 * (a == d ? 2.0 : 1.0);
        }
}

// The element matrix of a triangle of conductivity s in the mode's
// equation: TE grad.grad + i w mu s mass, TM grad.grad / s + i w mu mass.
void mode_element(const Grid& g, const std::array<int, 3>& nodes, double s, bool te, cplx iwm,
                  cplx A[3][3]) {
    double K[3][3], M[3][3];
    element(g, nodes, K, M);
    const double ks = te ? 1.0 : 1.0 / s;
    const cplx ms = te ? iwm * s : iwm;
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) A[p][q] = ks * K[p][q] + ms * M[p][q];
}

// Conductivity of a rectangle seen by a 1-D column: the mean of its four
// triangles.
double cell_sigma(const Grid& g, int j, int k) {
    return 0.25 * (g.sig(j, k, 0) + g.sig(j, k, 1) + g.sig(j, k, 2) + g.sig(j, k, 3));
}

// Fields down an edge column, 1 at the grid's top.
std::vector<cplx> edge_profile(const Grid& g, int column, double omega, bool te) {
    std::vector<double> h(g.R), s(g.R);
    bool ground_seen = false;
    double last = 0.0;
    for (int k = 0; k < g.R; ++k) {
        h[k] = g.z[k + 1] - g.z[k];
        s[k] = cell_sigma(g, column, k);
        if (s[k] > 0) {
            ground_seen = true;
            last = s[k];
        } else if (ground_seen) {
            s[k] = 1e-8;  // masked ground below ground: a poor conductor
        }
    }
    if (!ground_seen) last = 1e-8;
    const Column1D col = layered_ratios(h, s, last, omega);
    std::vector<cplx> f(g.R + 1);
    f[0] = 1.0;
    for (int k = 0; k < g.R; ++k) f[k + 1] = f[k] * (te ? col.te[k] : col.tm[k]);
    return f;
}

struct Solved {
    std::vector<cplx> u;
    bool ok = false;
};

// Solves one mode on grid g. TE: every triangle takes part (air with
// sigma 0); TM: only ground triangles, H = 1 on every node touching air and
// along the top.
//
// A centre node couples only to its own rectangle's corners, so it is
// eliminated rectangle by rectangle before the global solve (and recovered
// after it). What remains couples each corner to its eight neighbours;
// numbered line by line down the node lines it is a band matrix whose half
// width is one node line, which the band factorisation solves in a fraction
// of the time of a general sparse LU.
Solved solve_mode(const Grid& g, double omega, bool te, ComplexSymmetricBand& A) {
    const int n = g.nodes();
    const auto left = edge_profile(g, 0, omega, te);
    const auto right = edge_profile(g, g.C - 1, omega, te);
    const double width = g.y[g.C] - g.y[0];

    std::vector<cplx> u(n, cplx(0.0));
    std::vector<int> idx(n, -2);  // -2 untouched, -1 fixed, >= 0 unknown
    std::vector<char> air(n, 0);
    for (int k = 0; k < g.R; ++k)
        for (int j = 0; j < g.C; ++j)
            for (int t = 0; t < 4; ++t) {
                const bool active = te || g.sig(j, k, t) > 0;
                for (int v : g.tri(j, k, t)) {
                    if (active && idx[v] == -2) idx[v] = 0;
                    if (!te && g.sig(j, k, t) <= 0) air[v] = 1;
                }
            }
    auto fix = [&](int node, cplx value) {
        idx[node] = -1;
        u[node] = value;
    };
    for (int k = 0; k <= g.R; ++k) {
        fix(g.corner(0, k), left[k]);
        fix(g.corner(g.C, k), right[k]);
    }
    for (int j = 1; j < g.C; ++j) {
        const double t = (g.y[j] - g.y[0]) / width;
        fix(g.corner(j, g.R), (1.0 - t) * left[g.R] + t * right[g.R]);
        fix(g.corner(j, 0), (1.0 - t) * left[0] + t * right[0]);
    }
    if (!te)
        for (int v = 0; v < n; ++v)
            if (air[v] || idx[v] == -2) fix(v, 1.0);

    // Number the free corners line by line; free centres are condensed.
    int unknowns = 0;
    for (int j = 0; j <= g.C; ++j)
        for (int k = 0; k <= g.R; ++k) {
            int& i = idx[g.corner(j, k)];
            if (i >= 0) i = unknowns++;
        }
    if (unknowns == 0) return {u, true};
    int half_width = 0;
    for (int j = 0; j < g.C; ++j)
        for (int k = 0; k < g.R; ++k) {
            int lo = unknowns, hi = -1;
            const auto nodes = g.rect(j, k);
            for (int c = 0; c < 4; ++c)
                if (const int i = idx[nodes[c]]; i >= 0) lo = std::min(lo, i), hi = std::max(hi, i);
            half_width = std::max(half_width, hi - lo);
        }

    const cplx iwm(0.0, omega * mu0);
    A.reset(unknowns, half_width);
    std::vector<cplx> rhs(unknowns, cplx(0.0));
    // Per rectangle, the centre's row of the local matrix when the centre
    // was condensed, to recover its value after the solve.
    std::vector<std::array<cplx, 5>> centre_rows(static_cast<std::size_t>(g.C) * g.R);
    cplx e[3][3];
    for (int k = 0; k < g.R; ++k)
        for (int j = 0; j < g.C; ++j) {
            const auto nodes = g.rect(j, k);
            cplx a[5][5] = {};
            bool any = false;
            for (int t = 0; t < 4; ++t) {
                const double s = g.sig(j, k, t);
                if (!te && s <= 0) continue;
                any = true;
                mode_element(g, g.tri(j, k, t), s, te, iwm, e);
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) a[local_tri[t][p]][local_tri[t][q]] += e[p][q];
            }
            if (!any) continue;
            const int ce = nodes[4];
            if (idx[ce] >= 0) {
                // Eliminate the centre: a_pq -= a_p4 a_4q / a_44.
                const cplx inv = 1.0 / a[4][4];
                for (int p = 0; p < 4; ++p)
                    for (int q = 0; q < 4; ++q) a[p][q] -= a[p][4] * a[4][q] * inv;
                auto& row = centre_rows[static_cast<std::size_t>(k) * g.C + j];
                for (int q = 0; q < 5; ++q) row[q] = a[4][q];
            }
            for (int p = 0; p < 4; ++p) {
                const int rp = idx[nodes[p]];
                if (rp < 0) continue;
                if (idx[ce] < 0) rhs[rp] -= a[p][4] * u[ce];  // a fixed centre
                for (int q = 0; q < 4; ++q) {
                    const int rq = idx[nodes[q]];
                    if (rq >= 0) {
                        if (rq <= rp) A.add(rp, rq, a[p][q]);
                    } else {
                        rhs[rp] -= a[p][q] * u[nodes[q]];
                    }
                }
            }
        }
    if (!A.factor()) return {u, false};
    A.solve(rhs);
    for (int j = 0; j <= g.C; ++j)
        for (int k = 0; k <= g.R; ++k) {
            const int v = g.corner(j, k);
            if (idx[v] >= 0) u[v] = rhs[idx[v]];
        }
    for (int k = 0; k < g.R; ++k)
        for (int j = 0; j < g.C; ++j) {
            const auto nodes = g.rect(j, k);
            if (idx[nodes[4]] < 0) continue;
            const auto& row = centre_rows[static_cast<std::size_t>(k) * g.C + j];
            cplx sum = 0.0;
            for (int q = 0; q < 4; ++q) sum += row[q] * u[nodes[q]];
            u[nodes[4]] = -sum / row[4];
        }
    for (const cplx& v : u)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return {u, false};
    return {u, true};
}

// The triangle across edge (a, b) of triangle t of rectangle (j, k), as
// rectangle and triangle; false when the edge lies on the grid's border.
bool neighbour(const Grid& g, int j, int k, int t, int a, int b, int& nj, int& nk, int& nt) {
    const int ce = g.centre(j, k);
    if (a == ce || b == ce) {
        // A diagonal: the triangle in the same rectangle sharing the corner.
        const int corner = a == ce ? b : a;
        nj = j;
        nk = k;
        for (int o = 0; o < 4; ++o) {
            if (o == t) continue;
            const auto m = g.tri(j, k, o);
            if (std::find(m.begin(), m.end(), corner) != m.end()) {
                nt = o;
                return true;
            }
        }
        return false;
    }
    switch (t) {
        case 0:
            nj = j;
            nk = k - 1;
            nt = 2;
            break;
        case 1:
            nj = j - 1;
            nk = k;
            nt = 3;
            break;
        case 2:
            nj = j;
            nk = k + 1;
            nt = 0;
            break;
        default:
            nj = j + 1;
            nk = k;
            nt = 1;
            break;
    }
    return nj >= 0 && nj < g.C && nk >= 0 && nk < g.R;
}

// Reaction of the ground-side rows at `node` and the length of ground
// surface (edges between ground and air, or ground and the grid's top)
// that its shape function covers, half of each such edge.
void reaction(const Grid& g, const std::vector<cplx>& u, int node, int jn, int kn, double omega,
              bool te, cplx& flux, double& length) {
    const cplx iwm(0.0, omega * mu0);
    flux = 0.0;
    length = 0.0;
    cplx e[3][3];
    for (int k = std::max(0, kn - 1); k <= std::min(g.R - 1, kn); ++k)
        for (int j = std::max(0, jn - 1); j <= std::min(g.C - 1, jn); ++j)
            for (int t = 0; t < 4; ++t) {
                const double s = g.sig(j, k, t);
                if (s <= 0) continue;
                const auto nodes = g.tri(j, k, t);
                int a = -1;
                for (int q = 0; q < 3; ++q)
                    if (nodes[q] == node) a = q;
                if (a < 0) continue;
                mode_element(g, nodes, s, te, iwm, e);
                for (int d = 0; d < 3; ++d) flux += e[a][d] * u[nodes[d]];
                for (int q = 0; q < 3; ++q) {
                    if (q == a) continue;
                    int nj, nk, nt;
                    const bool inside = neighbour(g, j, k, t, node, nodes[q], nj, nk, nt);
                    const bool surface = inside ? g.sig(nj, nk, nt) <= 0 : (k == 0 && t == 0);
                    if (!surface) continue;
                    const auto p = g.pos(node), r = g.pos(nodes[q]);
                    length += 0.5 * std::hypot(p[0] - r[0], p[1] - r[1]);
                }
            }
}

// First node row (from the top) of node line j that touches ground.
int surface_row(const Grid& g, int j) {
    for (int k = 0; k <= g.R; ++k)
        for (int kk = std::max(0, k - 1); kk <= std::min(g.R - 1, k); ++kk)
            for (int jj = std::max(0, j - 1); jj <= std::min(g.C - 1, j); ++jj)
                for (int t = 0; t < 4; ++t)
                    if (g.sig(jj, kk, t) > 0) {
                        const auto n = g.tri(jj, kk, t);
                        const int v = g.corner(j, k);
                        if (std::find(n.begin(), n.end(), v) != n.end()) return k;
                    }
    return g.R;
}

Grid ground_grid(const Section& s) {
    Grid g;
    g.C = s.columns();
    g.R = s.rows();
    g.y.assign(g.C + 1, 0.0);
    for (int j = 0; j < g.C; ++j) g.y[j + 1] = g.y[j] + s.column_widths[j];
    g.z.assign(g.R + 1, 0.0);
    for (int k = 0; k < g.R; ++k) g.z[k + 1] = g.z[k] + s.row_heights[k];
    g.sigma = s.sigma;
    return g;
}

// The ground grid with air rows on top: the first as thick as the top
// mesh row, each next one three times the one below, until the air is as
// high as the mesh is wide or deep.
Grid air_grid(const Grid& ground) {
    const double target = std::max(ground.y[ground.C] - ground.y[0], ground.z[ground.R]);
    std::vector<double> air;
    double h = std::max(ground.z[1] - ground.z[0], 1e-3), total = 0.0;
    while (total < target) {
        air.push_back(h);
        total += h;
        h *= 3.0;
    }
    Grid g;
    g.C = ground.C;
    g.R = ground.R + static_cast<int>(air.size());
    g.y = ground.y;
    g.z.clear();
    double z = -total;
    g.z.push_back(z);
    for (auto it = air.rbegin(); it != air.rend(); ++it) g.z.push_back(z += *it);
    g.z.back() = 0.0;
    for (int k = 1; k <= ground.R; ++k) g.z.push_back(ground.z[k]);
    g.sigma.assign(static_cast<std::size_t>(air.size()) * g.C * 4, 0.0);
    g.sigma.insert(g.sigma.end(), ground.sigma.begin(), ground.sigma.end());
    return g;
}

}  // namespace

Column1D layered_ratios(const std::vector<double>& h, const std::vector<double>& sigma,
                        double sigma_below, double omega) {
    const cplx iwm(0.0, omega * mu0);
    const std::size_t n = h.size();
    Column1D out;
    out.te.assign(n, 1.0);
    out.tm.assign(n, 1.0);
    cplx zb = iwm / std::sqrt(iwm * sigma_below);
    for (std::size_t i = n; i-- > 0;) {
        if (sigma[i] <= 0) {
            out.te[i] = zb / (zb + iwm * h[i]);
            out.tm[i] = 1.0;
            zb += iwm * h[i];
            continue;
        }
        const cplx k = std::sqrt(iwm * sigma[i]);
        const cplx eta = iwm / k;
        const cplx r = (zb - eta) / (zb + eta);
        const cplx e = std::exp(-k * h[i]);
        const cplx e2 = e * e;
        out.te[i] = e * (1.0 + r) / (1.0 + r * e2);
        out.tm[i] = e * (1.0 - r) / (1.0 - r * e2);
        zb = eta * (1.0 + r * e2) / (1.0 - r * e2);
    }
    out.z_top = zb;
    return out;
}

double apparent_resistivity(cplx z, double omega) { return std::norm(z) / (omega * mu0); }

double phase_degrees(cplx z) {
    return std::atan2(z.imag(), z.real()) * 180.0 / 3.14159265358979323846;
}

bool solve_frequency(const Section& section, double frequency, const std::vector<int>& site_nodes,
                     bool want_te, bool want_tm, std::vector<SiteImpedance>& out,
                     Workspace& scratch) {
    const double omega = 2.0 * 3.14159265358979323846 * frequency;
    const cplx iwm(0.0, omega * mu0);
    out.assign(site_nodes.size(), SiteImpedance{});
    const Grid ground = ground_grid(section);
    if (want_te) {
        const Grid g = air_grid(ground);
        const Solved s = solve_mode(g, omega, true, scratch.band);
        if (!s.ok) return false;
        for (std::size_t i = 0; i < site_nodes.size(); ++i) {
            const int j = site_nodes[i];
            const int k = surface_row(g, j);
            cplx flux;
            double length;
            reaction(g, s.u, g.corner(j, k), j, k, omega, true, flux, length);
            // dE/dz = -flux / length; Z = -i w mu E / (dE/dz).
            out[i].te = iwm * s.u[g.corner(j, k)] * length / flux;
        }
    }
    if (want_tm) {
        const Solved s = solve_mode(ground, omega, false, scratch.band);
        if (!s.ok) return false;
        for (std::size_t i = 0; i < site_nodes.size(); ++i) {
            const int j = site_nodes[i];
            const int k = surface_row(ground, j);
            cplx flux;
            double length;
            reaction(ground, s.u, ground.corner(j, k), j, k, omega, false, flux, length);
            // rho dH/dz = -flux / length; Z = -rho (dH/dz) / H.
            out[i].tm = flux / (length * s.u[ground.corner(j, k)]);
        }
    }
    for (const auto& z : out)
        if (!std::isfinite(z.te.real()) || !std::isfinite(z.te.imag()) ||
            !std::isfinite(z.tm.real()) || !std::isfinite(z.tm.imag()))
            return false;
    return true;
}

}  // namespace numlib::mt2d
