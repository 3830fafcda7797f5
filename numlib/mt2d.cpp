// Finite-element solution of the 2-D MT equations on an Occam2D mesh.
//
// Each rectangle is cut by its diagonals into four linear triangles around
// a centre node. TE solves  div grad E = i w mu sigma E  for the strike
// electric field on the mesh with air rows added above, its outer edges
// held at the fields of 1-D earths made of the edge columns. TM solves
// div (rho grad H) = i w mu H  for the strike magnetic field on the ground
// only, closed as Occam2D closes it: H fixed at the top, no flux through
// the sides, and through the bottom the flux of the 1-D earth of the edge
// column with the more resistive top (Occam2D's "host"). On a mesh whose
// padding is short against the skin depth the closure decides the response,
// so it is Occam2D's, whose responses ours are compared with.
//
// The surface impedance comes from the reaction (boundary flux) of the
// solved system at the site node: the ground-side element rows applied to
// the solution equal the flux integral of the normal derivative against the
// node's shape function (Wannamaker, Stodt & Rijo 1987; the usual
// post-processing of a Galerkin solution), which is far more accurate than a
// one-sided difference down the first row. A TM site on a vertical
// resistivity edge is the exception (see Forward::Mode::solve).
#include "mt2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace numlib::mt2d {

namespace {

constexpr double pi = 3.14159265358979323846;

// The corners of a rectangle and its centre as local nodes 0..4 (top left,
// top right, bottom left, bottom right, centre), and the local nodes of its
// four triangles (0 top, 1 left, 2 bottom, 3 right).
constexpr int local_tri[4][3] = {{0, 1, 4}, {0, 4, 2}, {2, 4, 3}, {1, 3, 4}};

// The lower triangle of a symmetric 5 x 5 matrix, packed by rows.
constexpr int packed(int p, int q) { return p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; }
constexpr int packed_size = 15;

// A grid of C x R rectangles. Corners are numbered down the node lines,
// corner (j, k) = j * (R + 1) + k, the numbering of the lattice solver;
// rectangle (j, k) is j * R + k.
struct Grid {
    int C = 0, R = 0;
    std::vector<double> y;      // node positions across, C + 1
    std::vector<double> z;      // node depths, R + 1
    std::vector<double> sigma;  // per triangle, as Section

    int corner(int j, int k) const { return j * (R + 1) + k; }
    int corners() const { return (C + 1) * (R + 1); }
    int rect(int j, int k) const { return j * R + k; }
    double sig(int j, int k, int t) const {
        return sigma[(static_cast<std::size_t>(k) * C + j) * 4 + t];
    }
    // The four corners of rectangle (j, k) in local order.
    std::array<int, 4> rect_corners(int j, int k) const {
        return {corner(j, k), corner(j + 1, k), corner(j, k + 1), corner(j + 1, k + 1)};
    }
    // Local node positions of rectangle (j, k), relative to its top left.
    std::array<std::array<double, 2>, 5> local_pos(int j, int k) const {
        const double w = y[j + 1] - y[j], h = z[k + 1] - z[k];
        return {{{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}, {0.5 * w, 0.5 * h}}};
    }
};

// Stiffness (grad.grad) and mass of a linear triangle.
void element(const std::array<double, 2>& p0, const std::array<double, 2>& p1,
             const std::array<double, 2>& p2, double K[3][3], double M[3][3]) {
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

// The stiffness and mass of triangle t on a rectangle w wide and h high are
// (h/w) P + (w/h) Q and w h N, with P, Q and N fixed for each of the four
// triangles (the gradients scale with 1/w and 1/h, the area with w h); here
// over the rectangle's five nodes, packed.
struct TriangleParts {
    std::array<double, packed_size> p{}, q{}, n{};
};

// The parts of the four triangles, and as the fifth their sum (a
// rectangle of one medium).
const std::array<TriangleParts, 5>& triangle_parts() {
    static const std::array<TriangleParts, 5> parts = [] {
        std::array<TriangleParts, 5> out;
        // The unit square's nodes as (across, down).
        const double pos[5][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {0.5, 0.5}};
        for (int t = 0; t < 4; ++t) {
            const int* n = local_tri[t];
            const double* p0 = pos[n[0]];
            const double* p1 = pos[n[1]];
            const double* p2 = pos[n[2]];
            const double b[3] = {p1[1] - p2[1], p2[1] - p0[1], p0[1] - p1[1]};
            const double c[3] = {p2[0] - p1[0], p0[0] - p2[0], p1[0] - p0[0]};
            const double area = 0.25;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j) {
                    const int at = packed(n[i], n[j]);
                    out[t].p[at] += b[i] * b[j] / (4.0 * area);
                    out[t].q[at] += c[i] * c[j] / (4.0 * area);
                    out[t].n[at] += area / 12.0 * (i == j ? 2.0 : 1.0);
                }
        }
        for (int t = 0; t < 4; ++t)
            for (int e = 0; e < packed_size; ++e) {
                out[4].p[e] += out[t].p[e];
                out[4].q[e] += out[t].q[e];
                out[4].n[e] += out[t].n[e];
            }
        return out;
    }();
    return parts;
}

// The element matrix of rectangle (j, k) at one frequency: in TE stiffness
// plus i w mu sigma mass over all four triangles (air has sigma 0), in TM
// stiffness / sigma plus i w mu mass over its ground triangles. False when
// no triangle takes part.
bool rect_matrix(const Grid& g, int j, int k, bool te, cplx iwm, cplx a[5][5]) {
    const double w = g.y[j + 1] - g.y[j], h = g.z[k + 1] - g.z[k];
    const double hw = h / w, wh = w / h, area = w * h, wm = iwm.imag();
    const auto& parts = triangle_parts();
    auto put = [&](const double* ks, const double* ms) {
        for (int p = 0; p < 5; ++p)
            for (int q = 0; q <= p; ++q) {
                const int e = packed(p, q);
                a[p][q] = a[q][p] = cplx(ks[e], wm * ms[e]);
            }
    };
    const double s0 = g.sig(j, k, 0);
    if (s0 == g.sig(j, k, 1) && s0 == g.sig(j, k, 2) && s0 == g.sig(j, k, 3)) {
        // One medium: the whole rectangle's parts at once.
        if (!te && s0 <= 0) return false;
        const double kw = te ? 1.0 : 1.0 / s0, mw = te ? s0 * area : area;
        const TriangleParts& tp = parts[4];
        double ks[packed_size], ms[packed_size];
        for (int e = 0; e < packed_size; ++e) {
            ks[e] = kw * (hw * tp.p[static_cast<std::size_t>(e)] +
                          wh * tp.q[static_cast<std::size_t>(e)]);
            ms[e] = mw * tp.n[static_cast<std::size_t>(e)];
        }
        put(ks, ms);
        return true;
    }
    double ks[packed_size] = {}, ms[packed_size] = {};
    bool any = false;
    for (int t = 0; t < 4; ++t) {
        const double s = g.sig(j, k, t);
        if (!te && s <= 0) continue;
        any = true;
        const double kw = te ? 1.0 : 1.0 / s, mw = te ? s * area : area;
        const TriangleParts& tp = parts[static_cast<std::size_t>(t)];
        for (int e = 0; e < packed_size; ++e) {
            ks[e] += kw * (hw * tp.p[static_cast<std::size_t>(e)] +
                           wh * tp.q[static_cast<std::size_t>(e)]);
            ms[e] += mw * tp.n[static_cast<std::size_t>(e)];
        }
    }
    put(ks, ms);
    return any;
}

cplx inverse(cplx v) {
    const double den = std::norm(v);
    return {v.real() / den, -v.imag() / den};
}

// Conductivity of a rectangle seen by a 1-D column: the mean of its four
// triangles.
double cell_sigma(const Grid& g, int j, int k) {
    return 0.25 * (g.sig(j, k, 0) + g.sig(j, k, 1) + g.sig(j, k, 2) + g.sig(j, k, 3));
}

// The 1-D earth of column `column`: its rows (air, and masked ground below
// ground as a poor conductor) over a half-space of its last ground row.
struct EdgeColumn {
    std::vector<double> h, s;
    double below = 1e-8;
};

EdgeColumn edge_column(const Grid& g, int column) {
    EdgeColumn c;
    c.h.resize(g.R);
    c.s.resize(g.R);
    bool ground_seen = false;
    for (int k = 0; k < g.R; ++k) {
        c.h[k] = g.z[k + 1] - g.z[k];
        c.s[k] = cell_sigma(g, column, k);
        if (c.s[k] > 0) {
            ground_seen = true;
            c.below = c.s[k];
        } else if (ground_seen) {
            c.s[k] = 1e-8;
        }
    }
    return c;
}

// Fields down an edge column at the node depths, 1 at the grid's top.
std::vector<cplx> profile(const Column1D& col, bool te) {
    std::vector<cplx> f(col.te.size() + 1);
    f[0] = 1.0;
    for (std::size_t k = 0; k + 1 < f.size(); ++k) f[k + 1] = f[k] * (te ? col.te[k] : col.tm[k]);
    return f;
}

// First node row (from the top) of node line j that touches ground.
int surface_row(const Grid& g, int j) {
    for (int k = 0; k <= g.R; ++k)
        for (int kk = std::max(0, k - 1); kk <= std::min(g.R - 1, k); ++kk)
            for (int jj = std::max(0, j - 1); jj <= std::min(g.C - 1, j); ++jj)
                for (int t = 0; t < 4; ++t) {
                    if (g.sig(jj, kk, t) <= 0) continue;
                    const int corner = (j - jj) + 2 * (k - kk);  // local corner of (j, k)
                    const int* n = local_tri[t];
                    if (n[0] == corner || n[1] == corner || n[2] == corner) return k;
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

// One mode's frequency-independent set-up.
struct Forward::Mode {
    Grid g;
    bool te = false;
    std::vector<char> corner_fixed;          // by corner
    std::vector<char> centre_fixed;          // by rectangle (TM: touches air)
    std::vector<std::array<int, 10>> slots;  // by rectangle: lower pairs of its corners
    std::unique_ptr<LatticeOrdering> ordering;
    std::vector<int> site_row;  // the node row of each site
    int host = 0;               // TM: the column whose 1-D earth closes the bottom

    Mode(Grid grid, bool te_mode, const std::vector<int>& sites);
    bool solve(double omega, const std::vector<int>& sites, std::vector<SiteImpedance>& out,
               LatticeLdlt& solver) const;
};

namespace {

// Index of the pair (p, q), p >= q, of a rectangle's four corners.
constexpr int corner_pair(int p, int q) { return p * (p + 1) / 2 + q; }

}  // namespace

Forward::Mode::Mode(Grid grid, bool te_mode, const std::vector<int>& sites)
    : g(std::move(grid)), te(te_mode) {
    const int rects_count = g.C * g.R;
    centre_fixed.assign(static_cast<std::size_t>(rects_count), 0);
    corner_fixed.assign(static_cast<std::size_t>(g.corners()), 0);
    std::vector<char> touched(static_cast<std::size_t>(g.corners()), 0);
    if (!te)
        for (int j = 0; j < g.C; ++j)
            for (int k = 0; k < g.R; ++k) {
                // TM: every node of an air triangle is held at H = 1, and so
                // is a node no ground triangle touches.
                const int r = g.rect(j, k);
                const auto corners = g.rect_corners(j, k);
                bool any = false;
                for (int t = 0; t < 4; ++t) {
                    const bool air = g.sig(j, k, t) <= 0;
                    any = any || !air;
                    for (int q : local_tri[t]) {
                        if (q == 4) {
                            if (air) centre_fixed[static_cast<std::size_t>(r)] = 1;
                            continue;
                        }
                        const std::size_t v = static_cast<std::size_t>(corners[q]);
                        if (air)
                            corner_fixed[v] = 1;
                        else
                            touched[v] = 1;
                    }
                }
                if (!any) centre_fixed[static_cast<std::size_t>(r)] = 1;
            }
    if (te) {
        // The edges of the grid with air take the 1-D fields.
        for (int k = 0; k <= g.R; ++k)
            corner_fixed[static_cast<std::size_t>(g.corner(0, k))] =
                corner_fixed[static_cast<std::size_t>(g.corner(g.C, k))] = 1;
        for (int j = 0; j <= g.C; ++j)
            corner_fixed[static_cast<std::size_t>(g.corner(j, 0))] =
                corner_fixed[static_cast<std::size_t>(g.corner(j, g.R))] = 1;
    } else {
        for (int j = 0; j <= g.C; ++j) corner_fixed[static_cast<std::size_t>(g.corner(j, 0))] = 1;
        for (std::size_t v = 0; v < touched.size(); ++v)
            if (!touched[v]) corner_fixed[v] = 1;
        // The host: the edge column whose top ground is the more resistive,
        // the left one on a tie.
        auto top_sigma = [&](int column) {
            for (int k = 0; k < g.R; ++k)
                if (const double s = cell_sigma(g, column, k); s > 0) return s;
            return 0.0;
        };
        host = top_sigma(g.C - 1) < top_sigma(0) ? g.C - 1 : 0;
    }

    // The nodes whose values the sites read: the corners around each site
    // node and two more down its line.
    std::vector<int> wanted;
    for (int j : sites) {
        const int k = surface_row(g, j);
        site_row.push_back(k);
        for (int jj = std::max(0, j - 1); jj <= std::min(g.C, j + 1); ++jj)
            for (int kk = std::max(0, k - 1); kk <= std::min(g.R, k + 2); ++kk)
                wanted.push_back(g.corner(jj, kk));
    }
    std::vector<char> free(corner_fixed.size());
    for (std::size_t v = 0; v < free.size(); ++v) free[v] = !corner_fixed[v];
    ordering = std::make_unique<LatticeOrdering>(g.C + 1, g.R + 1, free, wanted);

    slots.resize(static_cast<std::size_t>(rects_count));
    for (int j = 0; j < g.C; ++j)
        for (int k = 0; k < g.R; ++k) {
            const auto corners = g.rect_corners(j, k);
            auto& s = slots[static_cast<std::size_t>(g.rect(j, k))];
            for (int p = 0; p < 4; ++p)
                for (int q = 0; q <= p; ++q)
                    s[corner_pair(p, q)] = ordering->slot(corners[p], corners[q]);
        }
}

namespace {

// The element matrix of one triangle: TE stiffness + i w mu sigma mass, TM
// stiffness / sigma + i w mu mass.
void triangle_matrix(const Grid& g, int j, int k, int t, bool te, cplx iwm, cplx e[3][3]) {
    const auto pos = g.local_pos(j, k);
    const int* n = local_tri[t];
    double K[3][3], M[3][3];
    element(pos[n[0]], pos[n[1]], pos[n[2]], K, M);
    const double s = g.sig(j, k, t);
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            e[p][q] = te ? K[p][q] + iwm * s * M[p][q] : K[p][q] / s + iwm * M[p][q];
}

// The triangle across the outer edge of triangle t of rectangle (j, k);
// false when that edge lies on the grid's border.
bool across_edge(const Grid& g, int j, int k, int t, int& nj, int& nk, int& nt) {
    static constexpr int dj[4] = {0, -1, 0, 1}, dk[4] = {-1, 0, 1, 0}, opposite[4] = {2, 3, 0, 1};
    nj = j + dj[t];
    nk = k + dk[t];
    nt = opposite[t];
    return nj >= 0 && nj < g.C && nk >= 0 && nk < g.R;
}

// The other triangle of a rectangle that holds corner `corner` (0..3).
int other_triangle(int t, int corner) {
    for (int o = 0; o < 4; ++o) {
        if (o == t) continue;
        const int* n = local_tri[o];
        if (n[0] == corner || n[1] == corner || n[2] == corner) return o;
    }
    return t;
}

}  // namespace

bool Forward::Mode::solve(double omega, const std::vector<int>& sites,
                          std::vector<SiteImpedance>& out, LatticeLdlt& solver) const {
    const cplx iwm(0.0, omega * mu0);

    // Fixed values: in TE the 1-D fields of the edge columns down the sides,
    // and between them along the top and bottom; in TM H = 1. TM also needs
    // the host's 1-D field.
    std::vector<cplx> left, right, host_h;
    Column1D host_col;
    EdgeColumn host_edge;
    if (te) {
        const EdgeColumn le = edge_column(g, 0), re = edge_column(g, g.C - 1);
        left = profile(layered_ratios(le.h, le.s, le.below, omega), true);
        right = profile(layered_ratios(re.h, re.s, re.below, omega), true);
    } else {
        host_edge = edge_column(g, host);
        host_col = layered_ratios(host_edge.h, host_edge.s, host_edge.below, omega);
        host_h = profile(host_col, false);
    }
    const double width = g.y[g.C] - g.y[0];
    auto fixed_value = [&](int j, int k) -> cplx {
        if (!te) return 1.0;
        if (j == 0) return left[static_cast<std::size_t>(k)];
        if (j == g.C) return right[static_cast<std::size_t>(k)];
        const double t = (g.y[j] - g.y[0]) / width;
        const std::size_t row = static_cast<std::size_t>(k);
        return (1.0 - t) * left[row] + t * right[row];
    };

    solver.reset(*ordering);
    for (int j = 0; j < g.C; ++j)
        for (int k = 0; k < g.R; ++k) {
            const int r = g.rect(j, k);
            cplx a[5][5];
            if (!rect_matrix(g, j, k, te, iwm, a)) continue;
            const auto corners = g.rect_corners(j, k);
            cplx centre_load[4] = {};
            if (!centre_fixed[static_cast<std::size_t>(r)]) {
                // Eliminate the centre: a_pq -= a_p4 a_4q / a_44.
                const cplx inv = inverse(a[4][4]);
                for (int p = 0; p < 4; ++p) {
                    const cplx f = a[p][4] * inv;
                    for (int q = 0; q <= p; ++q) a[p][q] -= f * a[4][q];
                }
            } else {
                for (int p = 0; p < 4; ++p) centre_load[p] = -a[p][4];  // times H = 1
            }
            const auto& s = slots[static_cast<std::size_t>(r)];
            for (int p = 0; p < 4; ++p) {
                const int vp = corners[p];
                if (corner_fixed[static_cast<std::size_t>(vp)]) continue;
                cplx load = centre_load[p];
                for (int q = 0; q < 4; ++q) {
                    const int vq = corners[q];
                    const cplx apq = q <= p ? a[p][q] : a[q][p];
                    if (corner_fixed[static_cast<std::size_t>(vq)])
                        load -= apq * fixed_value(j + (q & 1), k + (q >> 1));
                    else if (q <= p)
                        solver.add(s[corner_pair(p, q)], apq);
                }
                if (load != cplx(0.0)) solver.add_rhs(vp, load);
            }
        }
    if (!te) {
        // The bottom's flux, rho dH/dz = -eta H of the host's half-space.
        const cplx eta = iwm / std::sqrt(iwm * host_edge.below);
        const cplx flux = -eta * host_h[static_cast<std::size_t>(g.R)];
        for (int j = 0; j <= g.C; ++j) {
            const int v = g.corner(j, g.R);
            if (corner_fixed[static_cast<std::size_t>(v)]) continue;
            const double half =
                0.5 * ((j > 0 ? g.y[j] - g.y[j - 1] : 0.0) + (j < g.C ? g.y[j + 1] - g.y[j] : 0.0));
            solver.add_rhs(v, flux * half);
        }
    }
    if (!solver.factor_and_solve()) return false;

    auto value = [&](int j, int k) {
        const int v = g.corner(j, k);
        return corner_fixed[static_cast<std::size_t>(v)] ? fixed_value(j, k) : solver.solution(v);
    };
    // The five local values of rectangle (j, k), the centre recovered from
    // its row of the element matrix.
    auto rect_values = [&](int j, int k, std::array<cplx, 5>& v) {
        v = {value(j, k), value(j + 1, k), value(j, k + 1), value(j + 1, k + 1), cplx(1.0)};
        const int r = g.rect(j, k);
        if (centre_fixed[static_cast<std::size_t>(r)]) return;
        cplx a[5][5];
        rect_matrix(g, j, k, te, iwm, a);
        cplx sum = 0.0;
        for (int q = 0; q < 4; ++q) sum += a[4][q] * v[q];
        v[4] = -sum * inverse(a[4][4]);
    };

    for (std::size_t i = 0; i < sites.size(); ++i) {
        const int jn = sites[i], kn = site_row[i];
        const cplx field = value(jn, kn);
        // Reaction of the ground-side rows at the site node, and the length
        // of ground surface (edges between ground and air, or ground and the
        // grid's top) its shape function covers, half of each such edge.
        cplx flux = 0.0;
        double length = 0.0;
        cplx e[3][3];
        std::array<cplx, 5> v;
        for (int j = std::max(0, jn - 1); j <= std::min(g.C - 1, jn); ++j)
            for (int k = std::max(0, kn - 1); k <= std::min(g.R - 1, kn); ++k) {
                const int corner = (jn - j) + 2 * (kn - k);
                bool values_read = false;
                const auto pos = g.local_pos(j, k);
                for (int t = 0; t < 4; ++t) {
                    if (g.sig(j, k, t) <= 0) continue;
                    const int* n = local_tri[t];
                    int a = -1;
                    for (int q = 0; q < 3; ++q)
                        if (n[q] == corner) a = q;
                    if (a < 0) continue;
                    if (!values_read) {
                        rect_values(j, k, v);
                        values_read = true;
                    }
                    triangle_matrix(g, j, k, t, te, iwm, e);
                    for (int d = 0; d < 3; ++d) flux += e[a][d] * v[n[d]];
                    for (int q = 0; q < 3; ++q) {
                        if (q == a) continue;
                        bool surface;
                        if (n[q] == 4) {
                            surface = g.sig(j, k, other_triangle(t, corner)) <= 0;
                        } else {
                            int nj, nk, nt;
                            surface = across_edge(g, j, k, t, nj, nk, nt) ? g.sig(nj, nk, nt) <= 0
                                                                          : (k == 0 && t == 0);
                        }
                        if (surface)
                            length += 0.5 * std::hypot(pos[corner][0] - pos[n[q]][0],
                                                       pos[corner][1] - pos[n[q]][1]);
                    }
                }
            }
        if (te) {
            // dE/dz = -flux / length; Z = -i w mu E / (dE/dz).
            out[i].te = iwm * field * length / flux;
            continue;
        }
        // The flux is the mean of rho dH/dz = -Ey over the site's half
        // edges: Z = -rho (dH/dz) / H = flux / (length H).
        out[i].tm = out[i].tm_node_line = flux / (length * field);

        // Occam2D's estimate: dH/dz from three nodes down the site's node
        // line (two when the rows below it differ, or the mesh ends), taken
        // of the field less the host's 1-D field and the host's own slope
        // added back; Ey from it with the resistivity right of the line
        // (left of it at the mesh's right end).
        if (kn + 1 > g.R) continue;
        const int right_col = jn < g.C ? jn : jn - 1, right_tri = jn < g.C ? 1 : 3;
        const double s_right = g.sig(right_col, kn, right_tri);
        if (!(s_right > 0)) continue;
        auto secondary = [&](int row) {
            return value(jn, row) - host_h[static_cast<std::size_t>(row)];
        };
        const double h1 = g.z[kn + 1] - g.z[kn];
        bool parabola = kn + 2 <= g.R;
        if (parabola && jn < g.C) parabola = g.sig(jn, kn, 1) == g.sig(jn, kn + 1, 1);
        if (parabola && jn > 0) parabola = g.sig(jn - 1, kn, 3) == g.sig(jn - 1, kn + 1, 3);
        cplx slope;
        if (parabola) {
            const double h2 = g.z[kn + 2] - g.z[kn + 1];
            const cplx r1 = secondary(kn), r2 = secondary(kn + 1), r3 = secondary(kn + 2);
            const double den = h1 * h2 * h2 + h1 * h1 * h2;
            const cplx b = ((r3 - r2) * h1 * h1 - (r1 - r2) * h2 * h2) / den;
            const cplx c = ((r3 - r2) * h1 + (r1 - r2) * h2) / den;
            slope = b - 2.0 * c * h1;
        } else {
            slope = (secondary(kn + 1) - secondary(kn)) / h1;
        }
        const double s_host = host_edge.s[static_cast<std::size_t>(kn)];
        if (s_host > 0)
            slope -= s_host * host_col.z[static_cast<std::size_t>(kn)] *
                     host_h[static_cast<std::size_t>(kn)];
        out[i].tm_node_line = -slope / (s_right * field);
        // On a vertical resistivity edge Ey jumps (the current across the
        // edge is continuous, rho is not). The reaction gives Ey averaged
        // over both blocks; the site takes that of the block to its right,
        // as Occam2D does, from the current at the node.
        if (jn > 0 && jn < g.C) {
            const double s_left = g.sig(jn - 1, kn, 3);
            if (s_left > 0 && s_left != s_right) out[i].tm = out[i].tm_node_line;
        }
    }
    return true;
}

Forward::Forward(const Section& section, const std::vector<int>& site_nodes, bool te, bool tm)
    : sites_(site_nodes) {
    const Grid ground = ground_grid(section);
    if (te) te_ = std::make_unique<Mode>(air_grid(ground), true, sites_);
    if (tm) tm_ = std::make_unique<Mode>(ground, false, sites_);
}

Forward::~Forward() = default;

std::size_t Forward::workspace_bytes() const {
    std::size_t bytes = 0;
    for (const Mode* m : {te_.get(), tm_.get()})
        if (m) bytes = std::max(bytes, m->ordering->workspace_bytes());
    return bytes;
}

bool Forward::solve(double frequency, bool want_te, bool want_tm, std::vector<SiteImpedance>& out,
                    Workspace& scratch) const {
    const double omega = 2.0 * pi * frequency;
    out.assign(sites_.size(), SiteImpedance{});
    if (want_te && te_ && !te_->solve(omega, sites_, out, scratch.solver)) return false;
    if (want_tm && tm_ && !tm_->solve(omega, sites_, out, scratch.solver)) return false;
    for (const auto& z : out)
        for (const cplx& c : {z.te, z.tm, z.tm_node_line})
            if (!std::isfinite(c.real()) || !std::isfinite(c.imag())) return false;
    return true;
}

Column1D layered_ratios(const std::vector<double>& h, const std::vector<double>& sigma,
                        double sigma_below, double omega) {
    const cplx iwm(0.0, omega * mu0);
    const std::size_t n = h.size();
    Column1D out;
    out.te.assign(n, 1.0);
    out.tm.assign(n, 1.0);
    out.z.assign(n, 0.0);
    cplx zb = iwm / std::sqrt(iwm * sigma_below);
    for (std::size_t i = n; i-- > 0;) {
        if (sigma[i] <= 0) {
            out.te[i] = zb / (zb + iwm * h[i]);
            out.tm[i] = 1.0;
            zb += iwm * h[i];
        } else {
            const cplx k = std::sqrt(iwm * sigma[i]);
            const cplx eta = iwm / k;
            const cplx r = (zb - eta) / (zb + eta);
            const cplx e = std::exp(-k * h[i]);
            const cplx e2 = e * e;
            out.te[i] = e * (1.0 + r) / (1.0 + r * e2);
            out.tm[i] = e * (1.0 - r) / (1.0 - r * e2);
            zb = eta * (1.0 + r * e2) / (1.0 - r * e2);
        }
        out.z[i] = zb;
    }
    out.z_top = zb;
    return out;
}

double apparent_resistivity(cplx z, double omega) { return std::norm(z) / (omega * mu0); }

double phase_degrees(cplx z) { return std::atan2(z.imag(), z.real()) * 180.0 / pi; }

}  // namespace numlib::mt2d
